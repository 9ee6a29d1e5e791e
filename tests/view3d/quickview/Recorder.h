#pragma once

#include "base/Threads.h"
#include "model/AppInterface.h"
#include "model/Base2dViewer.h"
#include "model/Exception.h"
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
    /// As the host does, it answers No to a question that is not asked on the UI thread, where no window can show it.
    bool askUser(const String& question) override
    {
        if (!MainThreadIdContainer::isMainThread()) {
            questionsOffUiThread.push_back(question);
            return false;
        }
        questions.push_back(question);
        if (whileAsked)
            whileAsked();
        return answer;
    }
    void informUser(const String& text) override { information.push_back(text); }
    void reportException(const Yx::Exception& exception) override { reported.push_back(String(exception.what())); }
    SmartPtr<Yx::BaseViewer> openPlanarView(Yx::Object* scan) override
    {
        planarViews.push_back(Yx::Base2dViewer::open(SmartPtr<Yx::Object>(scan)));
        return planarViews.back();
    }

    int beeps = 0;
    std::vector<String> statusTexts, questions, questionsOffUiThread, information;
    /// The exceptions that reached the user, as their texts.
    std::vector<String> reported;
    /// Runs while the user would look at the question.
    std::function<void()> whileAsked;
    std::vector<SmartPtr<Yx::SelectionEntry>> entries;
    std::vector<SmartPtr<Yx::PtSelectionFormula>> formulas;
    /// Those that the tools opened; whoever uses this closes them.
    std::vector<SmartPtr<Yx::Base2dViewer>> planarViews;
    bool answer = true;
    bool refusesSelections = false;
};

} // namespace Yx3d
