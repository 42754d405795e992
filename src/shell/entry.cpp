/*
 * Registers two callbacks: one starts the application with the platform's arguments and hands over
 * its main window, or null if the start fails; the other seeds the random numbers.
 */
#include "shell/entry.h"

#include "kit/gausdev.h"
#include "platform/app/app.h"
#include "shell/zeziwindow.h"

void RegisterTalvornMainWindow() {
  plat::SetContentFactory([](const std::vector<std::string>& args) -> std::unique_ptr<plat::WindowContent> {
    std::vector<const char*> argv{"talvorn"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::unique_ptr<ZEZIApp> app = StartTalvorn(static_cast<int>(argv.size()), argv.data());
    if (!app) return nullptr;
    return app->ReleaseMainWindow();
  });
  plat::SetSeedHandler([](unsigned int seed) { SetRandomSeed(seed); });
}
