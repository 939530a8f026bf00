#pragma once

#include "app/WindowRandom.h"
#include "app/Zirpax2.h"
#include "canvas/Colors.h"
#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/DrawGrid.h"
#include "forms/Edit.h"
#include "forms/Label.h"
#include "forms/Texts.h"
#include "simulation/Simulation.h"
#include "tests/forms/WindowTesting.h"
#include "tests/simulation/SameState.h"
#include "tests/view/StateColours.h"

#include <cstdint>
#include <memory>

#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

// The real main window on a fresh simulation, shown and active as at program start.
class FormTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override { Form.reset(); }

    // Types a text into a box as a user would: click in, select all, type.
    void Type(zirpax::forms::TEdit* box, const QString& text);
    void Start() { QTest::mouseClick(Form->Button1, Qt::LeftButton); }
    void Step() { QTest::mouseClick(Form->Button2, Qt::LeftButton); }

    // The colour shown for field cell (X, Y): a pixel inside its square.
    zirpax::canvas::TColor Shown(int X, int Y) const;

    zirpax::TSimulation Simulation;
    // The window's generator on a clock that counts its readings, so every run of a
    // test draws the same numbers and a test sees how often it was re-seeded.
    int Reseeds = 0;
    zirpax::TWindowRandom Random{[this] { return static_cast<std::uint64_t>(++Reseeds); }};
    std::unique_ptr<zirpax::TForm1> Form;
};

// Every square of the grid shows the colour of its field cell's state.
void ExpectPictureShowsField(const zirpax::TForm1& form, const zirpax::TSimulation& simulation);

// The program itself, started as a user starts it, with --seed among its arguments: its
// first line on standard error, and whether it was still running then, its window open.
struct TStartedProgram
{
    QString FirstLine;
    bool KeptItsWindow = false;
};
TStartedProgram StartProgram(const QStringList& arguments, const QProcessEnvironment& environment);

// The test's environment on Qt's offscreen platform.
QProcessEnvironment OffscreenEnvironment();
