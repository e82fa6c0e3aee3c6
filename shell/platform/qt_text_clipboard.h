#pragma once

#include "core/shell_commands.h"

// The desktop's clipboard (on X11 the CLIPBOARD selection, which Ctrl+V pastes), owned by the
// program for as long as it runs or until another program copies.
class QtTextClipboard : public TextClipboard {
public:
    void setText(const std::string& text) override;
};
