#pragma once

#include "model/AppInterface.h"
#include "points/scan/PtReference.h"
#include "points/selection/PointSelection.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// An application that notes what the quick view's tools tell it.
struct RecordingApp : Yx::AppInterface {
    void beep() override { ++beeps; }
    void showStatusText(const String& text) override { statusTexts.push_back(text); }
    bool applySelectionEntry(SmartPtr<Yx::SelectionEntry> entry) override
    {
        entries.push_back(entry);
        return !refusesSelections && AppInterface::applySelectionEntry(std::move(entry));
    }
    void applySelectionFormula(SmartPtr<Yx::PtSelectionFormula> formula, Yx::SelectionMode mode,
                               SmartPtr<Yx::SpatialPointsInput> pointsInput) override
    {
        formulas.push_back(formula);
        AppInterface::applySelectionFormula(std::move(formula), mode, std::move(pointsInput));
    }
    bool askUser(const String& question) override
    {
        questions.push_back(question);
        return answer;
    }
    void informUser(const String& text) override { information.push_back(text); }

    int beeps = 0;
    std::vector<String> statusTexts, questions, information;
    std::vector<SmartPtr<Yx::SelectionEntry>> entries;
    std::vector<SmartPtr<Yx::PtSelectionFormula>> formulas;
    bool answer = true;
    bool refusesSelections = false;
};

} // namespace Yx3d
