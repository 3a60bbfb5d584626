#pragma once
// RootModels: the long-lived models every view of the main window reads.
//
// Start-up makes them once, in this order, after the window is ready: AppModel (with the
// installed font families), ResourceModel, AISubtitleModel, TrackViewportModel, EditProject,
// AppConfig (with the configuration read from "AppConfig.ini" and its path) and
// LanguageProvider. They live until the process ends; views get a reference to the whole set
// and keep none of them beyond their own life. UI thread only.
#include <memory>

#include "tressel/app_config/app_config.h"
#include "tressel/ui/view_model/ai_subtitle_model.h"
#include "tressel/ui/view_model/app_model.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/view_model/resource_model.h"
#include "tressel/ui/view_model/track_viewport_model.h"

namespace tressel {

struct RootModels {
    std::unique_ptr<AppModel> appModel;
    ResourceModelPtr resource;
    std::unique_ptr<AISubtitleModel> subtitles;
    std::unique_ptr<TrackViewportModel> viewport;
    EditProjectPtr project;
    std::unique_ptr<AppConfig> appConfig;
    std::unique_ptr<LanguageProvider> language;
};

} // namespace tressel
