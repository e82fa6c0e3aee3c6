#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// One answer to a page's command: a JSON result or a short English rejection text.
struct CommandResult {
    bool ok = true;
    nlohmann::json value;
    std::string error;
    // A result that already exists as JSON text, sent as it is: the value type would sort its
    // keys, and some records have a fixed key order.
    std::optional<std::string> text;

    static CommandResult success(nlohmann::json result = nullptr) { return {true, std::move(result), {}, {}}; }
    static CommandResult successText(std::string json) { return {true, nullptr, {}, std::move(json)}; }
    static CommandResult failure(std::string text) { return {false, nullptr, std::move(text), {}}; }
};

// The JSON text a page receives for a successful result.
std::string resultJson(const CommandResult& result);

enum class ArgType { Number, String, Boolean, Array };

struct ArgSpec {
    std::string name;
    ArgType type;
    bool required = true;  // optional arguments also accept null, meaning absent
};

struct CommandCall {
    std::optional<std::string> window;  // label of the calling window, if it is one of ours
    nlohmann::json args;                // always an object by the time a handler sees it
};

struct CommandSpec {
    std::vector<ArgSpec> args;
    bool needsCallingWindow = false;
    std::function<CommandResult(const CommandCall&)> run;
};

// Dispatches commands by name, checking the caller and every argument's presence and JSON
// type before the handler runs, so a rejected call never has an effect.
class CommandTable {
public:
    void add(std::string name, CommandSpec spec);
    bool has(const std::string& name) const { return commands_.contains(name); }
    CommandResult dispatch(const std::string& name, const std::optional<std::string>& window,
                           const nlohmann::json& args) const;

private:
    std::map<std::string, CommandSpec, std::less<>> commands_;
};
