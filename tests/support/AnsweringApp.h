#pragma once

#include "model/AppInterface.h"
#include "view3d/Yx3d.h"

#include <functional>
#include <vector>

namespace Yx3d {

/// An application that keeps what it tells the user, and what its status bar shows, and answers each question with
/// `answer`.
class AnsweringApp : public Yx::AppInterface {
public:
    void informUser(const String& text) override
    {
        told.push_back(text);
        if (showTold)
            showTold(text);
    }
    void showStatusText(const String& text) override { shown.push_back(text); }
    bool askUser(const String& question) override
    {
        asked.push_back(question);
        return answer;
    }

    std::vector<String> told, asked, shown;
    bool answer = false;
    /// Shows what is told as the application does, if it is set.
    std::function<void(const String&)> showTold;
};

} // namespace Yx3d
