#include "Outputs.h"

#include "CsvWriter.h"

#include <algorithm>

namespace zirpax::batch {

TOutputs::TOutputs(const TOutputPaths& paths, const TSweep& sweep, TShard shard, bool shardGiven)
    : Paths(paths), Sweep(sweep), Shard(shard), ShardGiven(shardGiven)
{
    for (const std::string& option : Paths.OutputsTyped) {
        const std::string& path = option == "--csv"       ? Paths.CsvPath
                                  : option == "--summary" ? Paths.SummaryPath
                                                          : Paths.PlotPath;
        auto file = std::make_unique<TOutputFile>(path, option);
        for (const TOutputFile* earlier : Files())
            if (file->SameFileAs(*earlier))
                throw EOutputError(file->Named() + " is the same file as " + earlier->Named());
        (option == "--csv"       ? Csv
         : option == "--summary" ? SummaryFile
                                 : PlotFile) = std::move(file);
    }
    if (!Paths.MoviePath.empty()) {
        auto movie = std::make_unique<TOutputFile>(Paths.MoviePath, "--movie");
        for (const TOutputFile* earlier : Files())
            if (movie->SameFileAs(*earlier))
                throw EOutputError(movie->Named() + " is the same file as " + earlier->Named());
        MovieFile = std::move(movie);
    }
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
    const std::string line =
        "# zirpax-batch " + ExperimentArguments(Sweep, Shard, ShardGiven) + "\n";
    if (Csv)
        Csv->Write(line + std::string(CsvHeader));
    if (SummaryFile)
        SummaryFile->Write(line + TSummary::Header());
}

void TOutputs::Consume(const TRunResult& result)
{
    if (Current != result.Configuration) {
        EndConfiguration();
        Current = result.Configuration;
        Experiment = Sweep.Configuration(result.Configuration);
        if (SummaryFile || PlotFile)
            Summary.emplace(Experiment.Persons, Experiment.Steps);
        if (PlotFile && Sweep.Axis() == TSweepAxis::None)
            Bands.emplace(Experiment.Persons, Experiment.Steps);
    }
    if (Csv) {
        if (!result.Csv.empty() || result.Steps.empty()) {
            Csv->Write(result.Csv);
        } else {
            Rows.clear();
            AppendCsvRows(Rows, Experiment, result.Run, result.Steps);
            Csv->Write(Rows);
        }
    }
    if (Summary) {
        const TRunOutcome outcome = OutcomeOf(result.Steps);
        if (SummaryFile)
            SummaryFile->Write(TSummary::RunLine(Experiment, result.Run, outcome));
        Summary->Add(outcome);
    }
    if (Bands)
        Bands->Add(result.Steps);
}

void TOutputs::EndConfiguration()
{
    if (!Current || !Summary)
        return;
    if (SummaryFile)
        SummaryFile->Write(Summary->StatisticsRows(Experiment));
    if (PlotFile && Sweep.Axis() != TSweepAxis::None) {
        TSweepPoint point;
        const std::uint64_t c = *Current;
        switch (Sweep.Axis()) {
        case TSweepAxis::Persons:
            point.X = Experiment.Persons;
            point.Label = std::to_string(Experiment.Persons);
            break;
        case TSweepAxis::Anton:
            point.X = static_cast<double>(c);
            point.Label =
                std::to_string(Experiment.AntonX) + "," + std::to_string(Experiment.AntonY);
            break;
        default:
            point.X = static_cast<double>(c);
            point.Label =
                std::to_string(Experiment.BertaX) + "," + std::to_string(Experiment.BertaY);
            break;
        }
        const THistogram& steps = Summary->Column(0);
        point.Runs = Summary->Column(1).Count();
        point.Reached = steps.Count();
        if (point.Reached > 0) {
            point.StepMedian = steps.Quantile(0.5);
            point.StepLow = steps.Quantile(0.1);
            point.StepHigh = steps.Quantile(0.9);
        }
        const int ordinary = OrdinaryCount(Experiment.Persons);
        const double scale = ordinary > 0 ? 1.0 / ordinary : 0.0;
        point.CarrierShare = Summary->Column(1).Mean() * scale;
        point.DenierShare = Summary->Column(2).Mean() * scale;
        Points.push_back(point);
    }
    Summary.reset();
}

std::string TOutputs::PlotTitle() const
{
    const auto cell = [](int x, int y) {
        std::string text(1, '(');
        text.append(std::to_string(x)).append(", ").append(std::to_string(y)).append(")");
        return text;
    };
    const TExperiment first = Sweep.Configuration(0);
    switch (Sweep.Axis()) {
    case TSweepAxis::Persons:
        return "Rumour and denial by the number of persons: Anton at " +
               cell(first.AntonX, first.AntonY) + ", Berta at " + cell(first.BertaX, first.BertaY);
    case TSweepAxis::Anton:
        return "Rumour and denial by Anton's start cell: " + std::to_string(first.Persons) +
               " persons, Berta at " + cell(first.BertaX, first.BertaY);
    case TSweepAxis::Berta:
        return "Rumour and denial by Berta's start cell: " + std::to_string(first.Persons) +
               " persons, Anton at " + cell(first.AntonX, first.AntonY);
    default:
        return "Rumour and denial: " + std::to_string(first.Persons) + " persons, Anton at " +
               cell(first.AntonX, first.AntonY) + ", Berta at " + cell(first.BertaX, first.BertaY);
    }
}

std::string TOutputs::PlotSubtitle() const
{
    const std::uint64_t begin = Shard.Begin(Sweep.Pairs());
    const std::uint64_t end = Shard.End(Sweep.Pairs());
    if (Sweep.Axis() == TSweepAxis::None && end == begin)
        return "seed " + std::to_string(Sweep.Seed) + ", no runs (an empty shard)";
    if (Sweep.Axis() == TSweepAxis::None)
        return "seed " + std::to_string(Sweep.Seed) + ", " + std::to_string(end - begin) +
               " runs (" + std::to_string(begin) + ".." + std::to_string(end - 1) + " of " +
               std::to_string(Sweep.Runs) + ") of " + std::to_string(Sweep.Steps) + " steps";
    std::string text = "seed " + std::to_string(Sweep.Seed) + ", " + std::to_string(Sweep.Runs) +
                       " runs of " + std::to_string(Sweep.Steps) + " steps per configuration";
    if (ShardGiven && end == begin)
        text += ", shard " + std::to_string(Shard.Index) + "/" + std::to_string(Shard.Count) +
                " (empty)";
    else if (ShardGiven)
        text += ", shard " + std::to_string(Shard.Index) + "/" + std::to_string(Shard.Count) +
                " (pairs " + std::to_string(begin) + ".." + std::to_string(end - 1) + ")";
    return text;
}

void TOutputs::End()
{
    EndConfiguration();
    if (PlotFile) {
        if (Sweep.Axis() == TSweepAxis::None) {
            const TPlotData plot{PlotTitle(), PlotSubtitle(), Sweep.Steps,
                                 Bands ? Bands->Points() : std::vector<TBandPoint>{}};
            PlotFile->Write(RenderPlot(plot, PlotFormatOf(Paths.PlotPath)));
        } else {
            std::ranges::stable_sort(Points, {}, &TSweepPoint::X);
            const char* label = Sweep.Axis() == TSweepAxis::Persons ? "persons"
                                : Sweep.Axis() == TSweepAxis::Anton ? "Anton's start cell (x,y)"
                                                                    : "Berta's start cell (x,y)";
            const TSweepPlotData plot{PlotTitle(), PlotSubtitle(), label, Sweep.Steps, Points};
            PlotFile->Write(RenderSweepPlot(plot, PlotFormatOf(Paths.PlotPath)));
        }
    }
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
    for (auto* file : {Csv.get(), SummaryFile.get(), PlotFile.get(), MovieFile.get()})
        if (file)
            files.push_back(file);
    return files;
}

} // namespace zirpax::batch
