/*
 * Carries out the merge command: it reads and checks the shards' tables, looks at the outputs
 * asked for, and replays the rows into them. MergeMain makes the checks that can be made before
 * anything is created, then hands the plan to DryMerge or Merge. Both replay through
 * tables::ReplayTables with the interrupt flag, so a dry run meets the same bad rows as a real
 * merge. One TProgress is filled on the way and goes to whatever ends the command.
 */
#include "CommandEnd.h"
#include "Commands.h"
#include "DryRun.h"
#include "Interrupts.h"
#include "Options.h"
#include "Outputs.h"
#include "Pictures.h"
#include "plot/ExperimentPlot.h"
#include "tables/Merge.h"

#include <algorithm>
#include <optional>
#include <string>
#include <thread>

namespace zirpax::batch {

namespace {

// What the outputs asked for need of the tables' experiment, which only merge's reading
// of them tells. Throws tables::EMergeError.
void CheckOutputsOf(const TMergeOptions& o, const tables::TMergePlan& tables)
{
    const experiment::TExperiment& e = tables.Tables.front().Experiment;
    if (e.Precision)
        throw tables::EMergeError("a table of --runs auto is one whole process's and has no "
                                  "shards to merge");
    // Finds the first output that needs the runs' outcomes, to name it in the message; when
    // several are asked for, the order here decides which. Empty means that none needs them, and
    // thinned tables will do.
    const std::string outcomes = !o.SummaryPath.empty()      ? "--summary"
                                 : !o.StatisticsPath.empty() ? "--statistics"
                                 : !o.PlotPath.empty()       ? "--plot"
                                 : o.WantsSensitivity()      ? SensitivityOption(o)
                                                             : "";
    if (!outcomes.empty() && !tables::HaveOutcomes(tables))
        throw tables::EMergeError(
            outcomes +
            ": the tables keep only some steps (--every or --final), so the runs' outcomes "
            "come from the shards' summaries: give each shard's --summary file with the "
            "tables");
    if (!o.PlotPath.empty())
        if (const std::optional<std::string> why = plot::WhyNoPlot(e))
            throw tables::EMergeError("--plot: " + *why);
    if (o.WantsSensitivity())
        if (const std::optional<std::string> why = WhyNoSensitivity(e))
            throw tables::EMergeError(SensitivityOption(o) + ": " + *why);
}

// Every row is read and checked, as a real merge does, and nothing is written.
int DryMerge(const tables::TMergePlan& tables, const TOutputs& outputs, TProgress& done)
{
    const std::vector<std::string> lines = MergePlan(tables, outputs);
    try {
        // Outputs without any path: the replay needs somewhere to send the rows, and these name no
        // file.
        TOutputs check(TOutputPaths{}, tables.Tables.front().Experiment, std::nullopt);
        done.Started = true;
        done.Done = tables::ReplayTables(tables, check, &InterruptFlag());
    } catch (const std::exception& error) {
        return GiveUp(nullptr, error, ExitBadOptions, done);
    }
    return InterruptAsked() ? Interrupted(done, nullptr) : PrintPlan(lines);
}

int Merge(const TMergeOptions& o, const tables::TMergePlan& tables, TOutputs& outputs,
          TProgress& done)
{
    // Declared outside the try so that it lives until Conclude has returned, not just to the end
    // of the block that makes it.
    std::optional<TPicturesApplication> qt;
    try {
        // Before any file is created, so that a missing module leaves nothing half done.
        if (!o.PlotPath.empty() || !o.SensitivityPlotPath.empty())
            qt.emplace();
    } catch (const EPicturesMissing& error) {
        return GiveUp(&outputs, error, ExitFailed, done);
    }
    try {
        // An output that streams gets its bytes only once every row has passed.
        outputs.Files().Open({}, true);
        outputs.Begin();
        done.Started = true;
        done.Done = tables::ReplayTables(tables, outputs, &InterruptFlag());
        return Conclude(outputs, done);
    } catch (const tables::EMergeError& error) {
        // A fault found in the tables counts as bad input and ends with 2; the handler below gives
        // 1 for other failures, such as a write.
        return GiveUp(&outputs, error, ExitBadOptions, done);
    } catch (const std::exception& error) {
        return GiveUp(&outputs, error, ExitFailed, done);
    }
}

} // namespace

int MergeMain(int argc, const char* const* argv)
{
    TMergeOptions options;
    if (const std::optional<int> exitCode =
            ReadCommandLine([&] { return ParseMergeCommandLine(argc, argv); }, options))
        return *exitCode;
    // The tables read and checked, and the outputs looked at: nothing is created yet.
    tables::TMergePlan tables;
    // Empty at first, as TOutputs needs the experiment, which is known only after PlanMerge.
    std::optional<TOutputs> outputs;
    TProgress done;
    try {
        tables = tables::PlanMerge(options.Tables);
        CheckOutputsOf(options, tables);
        const experiment::TExperiment& e = tables.Tables.front().Experiment;
        outputs.emplace(options, e, std::nullopt);
        // hardware_concurrency may return 0 when the number is not known; one thread is then used.
        outputs->UseThreads(std::max(1u, std::thread::hardware_concurrency()));
        // An output that is also one of the tables would replace its own input, so each file read
        // is held against the outputs before any of them is opened.
        for (const auto& [name, file] : tables.Files)
            outputs->Files().CheckNotInput(file, name);
        done.Total = e.Pairs();
    } catch (const std::runtime_error& error) {
        return GiveUp(nullptr, error, ExitBadOptions);
    }
    if (options.DryRun)
        return DryMerge(tables, *outputs, done);
    return Merge(options, tables, *outputs, done);
}

} // namespace zirpax::batch
