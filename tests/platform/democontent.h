// A small window content for the platform's own tests: a menu with a question, a number
// prompt and Exit, and a picture of a few panels whose colour and count they change.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/window.h"

enum : int { kDemoAsk = 101, kDemoNumber = 102, kDemoExit = 103 };
std::unique_ptr<plat::WindowContent> MakeDemoContent(const std::vector<std::string>& args);
