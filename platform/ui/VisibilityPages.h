#pragma once

#include "model/Visibility.h"
#include "ui/PropBase.h"

class QListWidget;

namespace Yx {

/// The page that shows and hides the current model's layers, and their objects' names, in one visibility manager:
/// the one a view draws by. UI thread.
class DlgLayer : public PropBase {
    KW_CLASS(DlgLayer, PropBase)
public:
    DlgLayer();

    void setVisibilityManager(SmartPtr<VisibilityManager> manager) { m_manager = std::move(manager); }
    const SmartPtr<VisibilityManager>& getVisibilityManager() const { return m_manager; }

    void getValues() override;
    void setValues() override;
    /// Every viewer draws again by what its manager now says.
    static void updateViewers();

protected:
    bool onInitDialog() override;

private:
    SmartPtr<VisibilityManager> m_manager;
};

/// The page of a visibility manager's content switches and distances. UI thread.
class DlgVisualizationProperties : public PropBase {
    KW_CLASS(DlgVisualizationProperties, PropBase)
public:
    DlgVisualizationProperties();

    void setVisibilityManager(SmartPtr<VisibilityManager> manager) { m_manager = std::move(manager); }
    const SmartPtr<VisibilityManager>& getVisibilityManager() const { return m_manager; }

    void getValues() override;
    void setValues() override;

protected:
    bool onInitDialog() override;
    void doDataExchange(DataExchange& exchange) override;

private:
    struct Switch {
        const char* id;
        bool (VisibilityManager::*get)() const;
        void (VisibilityManager::*set)(bool);
    };
    static const std::vector<Switch>& switches();

    SmartPtr<VisibilityManager> m_manager;
    std::vector<int> m_on;
    double m_minDist = 0, m_maxDist = 0, m_docObjectMaxDist = 0;
};

} // namespace Yx
