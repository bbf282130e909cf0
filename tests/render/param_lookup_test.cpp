// Keys that name controls: the other names of the two Physics sliders the
// host calls "Speed", and for every name or group/name the effect's declared
// controls share, an ambiguity message whose offered keys each work and
// together reach every control it names.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "render/cli/render_error.h"
#include "render/cli/text_parse.h"
#include "render/params/declared_controls.h"
#include "render/params/param_lookup.h"
#include "standin/host.h"
#include "test_layers.h"

namespace zarnet::test {
namespace {

bool keyed(const ParamInfo& info) { return holdsValue(info.kind) || info.kind == ParamKind::layer; }

// The quoted keys after "say " in an ambiguity message.
std::vector<std::string> offeredKeys(const std::string& message) {
    std::vector<std::string> keys;
    const auto say = message.find(" say ");
    if (say == std::string::npos) return keys;
    for (auto open = message.find('"', say); open != std::string::npos; open = message.find('"', open)) {
        const auto close = message.find('"', open + 1);
        if (close == std::string::npos) break;
        keys.push_back(message.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return keys;
}

TEST(ParamLookup, ThePhysicsSpeedsHaveNamesThatResolve) {
    const ParamTable table = declaredTable();
    const std::pair<const char*, int32_t> cases[] = {
        {"Launch Speed", 19},          {"simulation speed", 20}, {"Physics/Launch Speed", 19},
        {"PHYSICS/Simulation Speed", 20}, {" Launch Speed ", 19}, {"Turbulence/Speed", 29},
        {"19", 19},                    {"20", 20},
    };
    for (const auto& [key, id] : cases) {
        try {
            EXPECT_EQ(findParam(table, key).id, id) << key;
        } catch (const RenderError& e) {
            ADD_FAILURE() << key << ": " << e.what();
        }
    }
    // The host's names are kept.
    for (const int32_t id : {19, 20}) {
        const auto it = std::find_if(table.begin(), table.end(), [id](const ParamInfo& i) { return i.id == id; });
        ASSERT_NE(it, table.end());
        EXPECT_EQ(it->name, "Speed");
        EXPECT_EQ(it->groups, std::vector<std::string>{"Physics"});
    }
    for (const char* wrong : {"Physics/Launch", "Turbulence/Launch Speed", "Launch Speed/Physics"})
        EXPECT_THROW(findParam(table, wrong), RenderError) << wrong;
}

// Every name and every group/name the declared controls share (found here by
// comparing their names and groups), with the controls it names.
std::map<std::string, std::set<int32_t>> sharedKeys(const ParamTable& table) {
    std::map<std::string, std::set<int32_t>> named;
    for (const auto& info : table) {
        if (!keyed(info)) continue;
        std::string key = lowerCase(info.name);
        named[key].insert(info.id);
        for (auto g = info.groups.rbegin(); g != info.groups.rend(); ++g) named[key = lowerCase(*g) + "/" + key].insert(info.id);
    }
    std::erase_if(named, [](const auto& entry) { return entry.second.size() < 2; });
    return named;
}

TEST(ParamLookup, AnAmbiguousKeyOffersOnlyKeysThatWork) {
    const ParamTable table = declaredTable();
    const auto shared = sharedKeys(table);
    // The host's two "Physics/Speed" sliders are among them.
    ASSERT_TRUE(shared.count("physics/speed"));
    EXPECT_EQ(shared.at("physics/speed"), (std::set<int32_t>{19, 20}));

    for (const auto& [key, ids] : shared) {
        SCOPED_TRACE(key);
        std::string message;
        try {
            findParam(table, key);
            ADD_FAILURE() << "accepted";
            continue;
        } catch (const RenderError& e) {
            message = e.what();
        }
        EXPECT_NE(message.find("is ambiguous"), std::string::npos) << message;
        std::set<int32_t> reached;
        for (const std::string& offered : offeredKeys(message)) {
            if (offered == key) ADD_FAILURE() << "offers what was typed: " << message;
            try {
                reached.insert(findParam(table, offered).id);
            } catch (const RenderError& e) {
                ADD_FAILURE() << "offers " << offered << ", which fails: " << e.what();
            }
        }
        EXPECT_EQ(reached, ids) << message;
    }
}

// Controls with the same group and name: each can still be named, not only
// numbered, so a scene stays readable.
TEST(ParamLookup, ControlsSharingAGroupAndANameEachHaveAName) {
    const ParamTable table = declaredTable();
    for (const auto& [key, ids] : sharedKeys(table)) {
        const bool fullPath = std::all_of(ids.begin(), ids.end(), [&, &key = key](int32_t id) {
            const auto& info = *std::find_if(table.begin(), table.end(), [id](const ParamInfo& i) { return i.id == id; });
            std::string path;
            for (const auto& g : info.groups) path += lowerCase(g) + "/";
            return path + lowerCase(info.name) == key;
        });
        if (!fullPath) continue;  // a shorter key; the group tells them apart
        SCOPED_TRACE(key);
        try {
            findParam(table, key);
        } catch (const RenderError& e) {
            for (const std::string& offered : offeredKeys(e.what()))
                EXPECT_NE(offered.find_first_not_of("0123456789"), std::string::npos)
                    << "only an ID for one of them: " << e.what();
        }
    }
}

}  // namespace
}  // namespace zarnet::test
