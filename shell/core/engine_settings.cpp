#include "core/engine_settings.h"

#include <algorithm>
#include <sstream>

const std::string_view kEngineFlags =
    "--process-per-site --disable-gpu --disable-background-networking --disable-component-update "
    "--disable-sync --no-first-run "
    // The engine starts a second, unsandboxed zygote for helper services that run in the
    // program's own process here; it would sit idle at about 8 MiB. Sandboxed renderers come
    // from the other zygote all the same.
    "--no-unsandboxed-zygote "
    // Page storage (the settings) otherwise reaches the disk seconds after a change, later still
    // on a fresh profile, so a kill loses it; with this the engine commits within about a second.
    "--enable-aggressive-domstorage-flushing "
    // An idle worker thread of the engine's pools wakes every 33 s to see whether it may end,
    // even the one that never may: a hidden widget's only wakes. Five minutes instead.
    "--enable-features=UseFiveMinutesThreadReclaimTime";

namespace {

std::vector<std::string> splitBlanks(std::string_view text)
{
    std::vector<std::string> tokens;
    std::istringstream stream{std::string(text)};
    for (std::string token; stream >> token;)
        tokens.push_back(token);
    return tokens;
}

std::string_view switchName(std::string_view token)
{
    return token.substr(0, token.find('='));
}

bool isFeatureList(std::string_view name)
{
    return name == "--enable-features" || name == "--disable-features";
}

// "--x=a,b" and "--x=b,c" → "--x=a,b,c": order kept, each item once, empty items dropped.
std::string joinLists(std::string_view first, std::string_view second)
{
    std::vector<std::string> items;
    for (std::string_view token : {first, second}) {
        const size_t equals = token.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::istringstream list{std::string(token.substr(equals + 1))};
        for (std::string item; std::getline(list, item, ',');)
            if (!item.empty() && std::find(items.begin(), items.end(), item) == items.end())
                items.push_back(item);
    }
    std::string joined(switchName(first));
    joined += '=';
    for (size_t i = 0; i < items.size(); ++i)
        joined += (i ? "," : "") + items[i];
    return joined;
}

// The scene graph backend the environment names; empty when none.
std::string chosenBackend(const EnvironmentLookup& lookup)
{
    const std::string backend = lookup("QT_QUICK_BACKEND").value_or("");
    return backend.empty() ? lookup("QMLSCENE_DEVICE").value_or("") : backend;
}

}  // namespace

std::string mergeEngineFlags(std::string_view user, std::string_view ours)
{
    std::vector<std::string> merged = splitBlanks(user);
    for (const std::string& token : splitBlanks(ours)) {
        const std::string_view name = switchName(token);
        // The engine reads the last of a repeated switch: the user's last one is theirs.
        const auto theirs = std::find_if(merged.rbegin(), merged.rend(),
                                         [&](const std::string& t) { return switchName(t) == name; });
        if (theirs == merged.rend())
            merged.push_back(token);
        else if (isFeatureList(name))
            *theirs = joinLists(token, *theirs);
    }
    std::string text;
    for (const std::string& token : merged)
        text += (text.empty() ? "" : " ") + token;
    return text;
}

std::vector<EnvironmentSetting> engineEnvironment(const EnvironmentLookup& lookup)
{
    std::vector<EnvironmentSetting> settings;
    settings.push_back({"QTWEBENGINE_CHROMIUM_FLAGS",
                        mergeEngineFlags(lookup("QTWEBENGINE_CHROMIUM_FLAGS").value_or(""), kEngineFlags)});
    // Where no GPU draws, Qt Quick's OpenGL runs in software anyway, at a higher cost per frame.
    if (chosenBackend(lookup).empty())
        settings.push_back({"QT_QUICK_BACKEND", "software"});
    // Qt's X11 OpenGL integration would load the system's GL stack, a software one included
    // (about 50 MiB), with nothing left to draw with it.
    if ((chosenBackend(lookup).empty() || quickBackendIsSoftware(lookup)) && lookup("QT_XCB_GL_INTEGRATION").value_or("").empty())
        settings.push_back({"QT_XCB_GL_INTEGRATION", "none"});
    return settings;
}

bool quickBackendIsSoftware(const EnvironmentLookup& lookup)
{
    const std::string backend = chosenBackend(lookup);
    return backend == "software" || backend == "softwarecontext";
}
