#include "Outputs.h"

#include "experiment/ExperimentText.h"
#include "tables/Summary.h"
#include "tables/Table.h"

#include <algorithm>

namespace zirpax::batch {

TOutputs::TOutputs(const TOutputPaths& paths, const experiment::TExperiment& e,
                   std::optional<experiment::TShard> shard)
    : Paths(paths), Experiment(e), Shard(shard)
{
    std::vector<std::pair<std::string, std::string>> named;
    for (const std::string& option : Paths.OutputsTyped)
        named.emplace_back(option, option == "--csv"       ? Paths.CsvPath
                                   : option == "--summary" ? Paths.SummaryPath
                                                           : Paths.PlotPath);
    if (!Paths.MoviePath.empty())
        named.emplace_back("--movie", Paths.MoviePath);
    for (const auto& [option, path] : named) {
        auto file = std::make_unique<TOutputFile>(path, option);
        for (const TOutputFile* earlier : Files())
            if (file->SameFileAs(*earlier))
                throw EOutputError(file->Named() + " is the same file as " + earlier->Named());
        (option == "--csv"       ? Table
         : option == "--summary" ? SummaryFile
         : option == "--plot"    ? PlotFile
                                 : MovieFile) = std::move(file);
    }
    if (PlotFile)
        Plot.emplace(Experiment, Shard);
}

bool TOutputs::AnyOnTerminal() const
{
    const std::vector<TOutputFile*> files = Files();
    return std::ranges::any_of(files, [](TOutputFile* f) { return f->WritesToTerminal(); });
}

bool TOutputs::AnyStreams() const
{
    const std::vector<TOutputFile*> files = Files();
    return std::ranges::any_of(files, [](TOutputFile* f) { return f->Streams(); });
}

void TOutputs::Open(const std::function<void()>& beforeTerminalWrite)
{
    for (TOutputFile* file : Files()) {
        file->Open();
        if (beforeTerminalWrite && file->WritesToTerminal())
            file->OnTerminalWrite(beforeTerminalWrite);
    }
}

void TOutputs::Begin()
{
    // The line that plays the experiment again; merge reads it back from every table.
    const std::string line = std::string(tables::ExperimentPrefix) +
                             experiment::WriteExperimentLine(Experiment, Shard) + "\n";
    if (Table)
        Table->Write(line + std::string(tables::TableHeader));
    if (SummaryFile)
        SummaryFile->Write(line + tables::SummaryHeader());
}

void TOutputs::Consume(const experiment::TRunResult& result)
{
    if (Current != result.Configuration) {
        EndConfiguration();
        Current = result.Configuration;
        Configuration = Experiment.Configuration(result.Configuration);
        if (SummaryFile || PlotFile)
            Statistics.emplace(Configuration.Start.PersonCount, Configuration.Steps);
    }
    if (Table) {
        if (!result.Rows.empty() || result.Steps.empty()) {
            Table->Write(result.Rows);
        } else {
            Rows.clear();
            tables::AppendRows(Rows, Experiment.Seed, Configuration, result.Run, result.Steps);
            Table->Write(Rows);
        }
    }
    if (Statistics) {
        const experiment::TRunOutcome outcome = experiment::OutcomeOf(result.Steps);
        if (SummaryFile)
            SummaryFile->Write(
                tables::SummaryRunRow(Experiment.Seed, Configuration, result.Run, outcome));
        Statistics->Add(outcome);
    }
    if (Plot && Plot->WantsRuns())
        Plot->AddRun(result.Steps);
}

void TOutputs::EndConfiguration()
{
    if (!Current || !Statistics)
        return;
    if (SummaryFile)
        SummaryFile->Write(
            tables::SummaryStatisticsRows(Experiment.Seed, Configuration, *Statistics));
    if (Plot)
        Plot->AddConfiguration(*Current, *Statistics);
    Statistics.reset();
}

void TOutputs::End()
{
    EndConfiguration();
    if (Plot)
        PlotFile->Write(Plot->Render(plot::PlotFormatOf(Paths.PlotPath)));
    for (TOutputFile* file : Files())
        file->Finish();
}

void TOutputs::Commit()
{
    for (TOutputFile* file : Files())
        file->Commit();
}

void TOutputs::DiscardAll() noexcept
{
    for (TOutputFile* file : Files())
        file->Discard();
}

std::vector<TOutputFile*> TOutputs::Files() const
{
    std::vector<TOutputFile*> files;
    for (auto* file : {Table.get(), SummaryFile.get(), PlotFile.get(), MovieFile.get()})
        if (file)
            files.push_back(file);
    return files;
}

} // namespace zirpax::batch
