#pragma once

#include "app/WindowRandom.h"
#include "canvas/Rect.h"
#include "forms/Form.h"
#include "simulation/Simulation.h"

#include <memory>

namespace Ui {
class Form1;
}

namespace zirpax {

namespace forms {
class TButton;
class TDrawGrid;
class TEdit;
class TLabel;
class TNotice;
} // namespace forms

// The main window: the inputs of a run, its two commands and the field. It keeps no
// state of the simulation; it reads the boxes, calls the simulation and paints.
class TForm1 : public forms::TForm
{
    Q_OBJECT

public:
    // The simulation and the generator belong to the caller and outlive the window.
    TForm1(TSimulation& simulation, TWindowRandom& random, QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, as the form description names them; the window owns them.
    forms::TLabel* Label1;
    forms::TLabel* Label2;
    forms::TLabel* Label3;
    forms::TLabel* Label4;
    forms::TLabel* Label5;
    forms::TLabel* Label6;
    forms::TLabel* Label7;
    forms::TEdit* Edit1;
    forms::TEdit* Edit2;
    forms::TEdit* Edit3;
    forms::TEdit* Edit4;
    forms::TEdit* Edit5;
    forms::TButton* Button1;
    forms::TButton* Button2;
    forms::TDrawGrid* DrawGrid1;

    // Enter in one box moves the focus on to the next input.
    void Edit1KeyPress(forms::TEdit& Sender, QChar& Key);
    void Edit2KeyPress(forms::TEdit& Sender, QChar& Key);
    void Edit3KeyPress(forms::TEdit& Sender, QChar& Key);
    void Edit4KeyPress(forms::TEdit& Sender, QChar& Key);
    void Edit5KeyPress(forms::TEdit& Sender, QChar& Key);

    // "Startkonfiguration": reads and tests the boxes, starts a run, paints the start.
    // With a seed, each start that gets that far plays the next run of the seed.
    void Button1Click(forms::TButton& Sender);
    // "Labern": one step, the field repainted, the step count shown.
    void Button2Click(forms::TButton& Sender);

    // The square of the field cell whose grid rectangle (column X, row Y) is R, in the
    // colour of the state letter; it is drawn at row X, column Y.
    void PaintCell(const canvas::TRect& R, char Letter);
    // Every field cell in the colour of its state.
    void PaintField();

private:
    // Names and describes the field and "Labern" after a command, and tells the step
    // and the counts, so a screen reader is told what the field shows now.
    void TellScreenReader(const TOrdinaryCounts& counts);

    std::unique_ptr<Ui::Form1> Design;
    forms::TNotice* Notice; // owned by the window
    TSimulation& Simulation;
    TWindowRandom& Random;
};

} // namespace zirpax
