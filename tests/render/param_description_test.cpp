// The controls explained: every control the effect declares has a meaning,
// the word "hidden" marks exactly the controls the effect hides in the
// host, points take percent of the composition, and README's table is the
// program's own.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "render/params/param_descriptions.h"
#include "render/params/param_settings.h"
#include "render/params/declared_controls.h"
#include "render/params/value_text.h"
#include "render/cli/render_error.h"
#include "standin/host.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

struct DeclaredEffect {
    standin::Host host{ZARNET_EFFECT_MODULE};
    ParamTable table;
    DeclaredEffect() {
        EXPECT_EQ(host.globalSetup().err, PF_Err_NONE);
        EXPECT_EQ(host.paramsSetup().err, PF_Err_NONE);
        table = paramTableFromDeclared(host.params());
    }
};

TEST(ParamDescriptions, EveryControlHasAMeaning) {
    DeclaredEffect effect;
    for (const auto& info : effect.table) {
        if (!holdsValue(info.kind) && info.kind != ParamKind::layer) continue;
        EXPECT_FALSE(describeControl(info.id).meaning.empty()) << describeParam(info);
    }
}

// The host's hidden flags, after the effect's own visibility update, with
// the second source off and on; a control inside a hidden group is hidden.
TEST(ParamDescriptions, HiddenMarksWhatTheEffectHides) {
    DeclaredEffect effect;
    standin::EffectInstance fx = effect.host.createInstance();
    for (const bool secondSource : {false, true}) {
        fx.setValue(5, standin::ParamValue::number(secondSource ? 1 : 0));
        ASSERT_EQ(fx.updateParamsUi().err, PF_Err_NONE);
        std::vector<int> openGroups;
        for (const auto& info : effect.table) {
            if (info.kind == ParamKind::groupStart) openGroups.push_back(info.position);
            if (info.kind == ParamKind::groupEnd && !openGroups.empty()) openGroups.pop_back();
            if (!holdsValue(info.kind) && info.kind != ParamKind::layer) continue;
            bool hidden = fx.hidden(info.position).value_or(false);
            for (const int group : openGroups) hidden = hidden || fx.hidden(group).value_or(false);
            const Visibility v = describeControl(info.id).visibility;
            const bool described = v == Visibility::alwaysHidden ||
                                   (v == Visibility::hiddenWithoutSecondSource && !secondSource);
            EXPECT_EQ(hidden, described) << describeParam(info) << " with the second source "
                                         << (secondSource ? "on" : "off");
        }
    }
}

TEST(ParamDescriptions, PointsTakePercentOfTheComposition) {
    DeclaredEffect effect;
    const CompositionSize comp{480, 270};
    const auto settings = resolveParams(effect.table, {}, {"Source Point=25%,100%", "Source Point 2=10%, 27"}, comp);
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(settings[0].keys[0].second.x, 120);
    EXPECT_EQ(settings[0].keys[0].second.y, 270);
    EXPECT_EQ(settings[1].keys[0].second.x, 48);
    EXPECT_EQ(settings[1].keys[0].second.y, 27);
    for (const char* bad : {"Source Point=50%", "Source Point=%,5", "Source Point=x%,5", "Emit Radius=50%"})
        EXPECT_THROW(resolveParams(effect.table, {}, {bad}, comp), RenderError) << bad;
    // Without a composition there is nothing for percent to refer to.
    EXPECT_THROW(resolveParams(effect.table, {}, {"Source Point=50%,50%"}), RenderError);
}

TEST(ParamDescriptions, ReadmeShowsTheProgramsOwnTable) {
    const auto dir = freshFolder("readme_table");
    const ProgramResult r = runRender({"--list-params", "--markdown"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(std::string(ZARNET_SOURCE_DIR) + "/README.md");
    std::stringstream readme;
    readme << in.rdbuf();
    EXPECT_NE(readme.str().find(r.out), std::string::npos)
        << "README's controls table differs from `zarnet-render --list-params --markdown`:\n" << r.out;
}

}  // namespace
}  // namespace zarnet::test
