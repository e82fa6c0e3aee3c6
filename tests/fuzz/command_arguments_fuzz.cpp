// A page's command call on arbitrary bytes: the first line names the command, the rest is the
// argument text. Read and dispatched like the program does, against a scripted window system
// and a private data folder; nothing may crash, and the answer is always JSON or a text.
#include "core/command_arguments.h"
#include "core/shell_commands.h"
#include "fake_window_system.h"

#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

class NoLogin : public LoginItem {
public:
    bool isRegistered() override { return false; }
    void setRegistered(bool) override {}
};

class NoUrls : public UrlOpener {
public:
    void open(std::string) override {}
};

struct Program {
    QTemporaryDir home;
    FakeWindowSystem windows;
    std::unique_ptr<AppState> state = AppState::load(home.path());
    NoLogin login;
    NoUrls urls;
    CommandTable table;

    Program()
    {
        windows.addScreen(FakeWindowSystem::screen("Built-in", 1.5, 0, 0, 1920, 1080));
        windows.addWindow("main", {1550, 11}, {384, 600});
        registerShellCommands(table, ShellContext{windows, *state, login, urls, {}, {}});
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Program program;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = std::min(input.find('\n'), input.size());
    const std::string command(input.substr(0, lineEnd));
    const CommandArguments args = readCommandArguments(input.substr(std::min(lineEnd + 1, input.size())));
    if (!args.value) {
        if (args.error.empty())
            std::abort();
        return 0;
    }
    const CommandResult result = program.table.dispatch(command, std::string(kMainWindow), *args.value);
    if (result.ok)
        (void)result.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    else if (result.error.empty())
        std::abort();
    return 0;
}
