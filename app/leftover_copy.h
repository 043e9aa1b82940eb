#pragma once

// At start: a copy of the old content that an unfinished save in place left
// beside the configuration file is offered back, never silently lost.

#include <filesystem>

class QWidget;

namespace velmora {

// Asks whether to put the copy's content back (restore) or keep the file as
// it is (the copy is removed); closing the box restores. Nothing happens
// without such a copy.
void offerLeftoverCopy(QWidget *window, const std::filesystem::path &file);

} // namespace velmora
