#pragma once

#include "core/shell_commands.h"

// Opens addresses in the desktop's default browser.
class DesktopUrlOpener : public UrlOpener {
public:
    void open(std::string url) override;
};
