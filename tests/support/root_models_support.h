#pragma once
// The long-lived models of the main window as a view test starts them, over a temporary home:
// the settings store and "AppConfig.ini" inside that home, an empty and enabled undo history,
// and the language Chinese (nothing stored). The project binds the engine, which the test
// program opened first.
#include <gtest/gtest.h>
#include <string>

#include "support/temp_home.h"
#include "tressel/ui/app/root_models.h"

namespace tressel::test {

void makeRootModels(RootModels& models, const TempHome& home);

// The environment of a program of view tests: the Chinese catalogue, the program's default,
// for the views' texts, and our engine (library `engine`, plugin `plugin`) opened on the test
// thread with the device and the shaders.
class ViewTestEnvironment : public ::testing::Environment {
public:
    ViewTestEnvironment(std::string engine, std::string plugin) : _engine(std::move(engine)), _plugin(std::move(plugin)) {}
    void SetUp() override;

private:
    std::string _engine;
    std::string _plugin;
};

} // namespace tressel::test
