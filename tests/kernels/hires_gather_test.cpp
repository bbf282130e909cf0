// zarnet_inject_hires: the normalised Gaussian gather of this step's low-
// resolution deposits into the fine dye, blended like a deposit.

#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/kernels/inject_fixture.h"

namespace zarnet::test {
namespace {

constexpr float TOL = 1e-5f;
const std::size_t CELLS = static_cast<std::size_t>(N) * N;

class HiresTest : public ClFixture {
protected:
    // Runs over the top-left extent x extent fine cells (all of them by
    // default) and reads the whole fine grid back.
    std::vector<cl_float4> gather(const std::vector<cl_float4>& emit, const std::vector<cl_float4>& dyeHi,
                                  int32_t dyeN, int32_t extent = 0) {
        cl_mem emitBuf = buffer(emit);
        cl_mem hi = buffer(dyeHi);
        const std::size_t size = extent > 0 ? extent : dyeN;
        run(kernel("zarnet_inject_hires"), size, size, InjectHiresArgs{emitBuf, hi, dyeN});
        return read<cl_float4>(hi, dyeHi.size());
    }
};

// Normalised weight that fine cell (hx, hy) gives low cell (lx, ly): the
// Gaussian over the 5 x 5 window, cells off the grid left out.
float gatherShare(int hx, int hy, int hScale, int lx, int ly) {
    const float lxf = (hx + 0.5f) / hScale - 0.5f;
    const float lyf = (hy + 0.5f) / hScale - 0.5f;
    const int lxi = int(std::floor(lxf));
    const int lyi = int(std::floor(lyf));
    auto weight = [&](int x, int y) { return std::exp(-((x - lxf) * (x - lxf) + (y - lyf) * (y - lyf))); };
    float sum = 0.0f;
    for (int y = lyi - 2; y <= lyi + 2; ++y)
        for (int x = lxi - 2; x <= lxi + 2; ++x)
            if (x >= 0 && y >= 0 && x < N && y < N) sum += weight(x, y);
    const bool inWindow = std::abs(lx - lxi) <= 2 && std::abs(ly - lyi) <= 2;
    return inWindow ? weight(lx, ly) / sum : 0.0f;
}

TEST_F(HiresTest, NoEmissionLeavesTheDyeUnchanged) {
    const int32_t dyeN = 2 * N;
    std::vector<cl_float4> dyeHi(static_cast<std::size_t>(dyeN) * dyeN);
    for (std::size_t i = 0; i < dyeHi.size(); ++i) {
        const float v = float(i % 97) / 97.0f;
        dyeHi[i] = {{v, 1.0f - v, 0.5f * v, 3.0f * v}};
    }
    const std::vector<cl_float4> out = gather(std::vector<cl_float4>(CELLS), dyeHi, dyeN);
    for (std::size_t i = 0; i < dyeHi.size(); ++i) {
        ASSERT_EQ(std::memcmp(&out[i], &dyeHi[i], sizeof(cl_float4)), 0) << "cell " << i;
    }
}

// A uniform deposit reaches every fine cell, border and corners included, at
// its own value; the blend then follows the deposit rule (empty cells take the
// colour exactly, old density counts at most 2).
TEST_F(HiresTest, UniformDepositStaysUniformToTheBorder) {
    struct Case {
        const char* name;
        int32_t k;
        cl_float4 old;
        float t;
    };
    const Case cases[] = {
        {"empty, k 2", 2, {{0.0f, 0.0f, 0.0f, 0.0f}}, 1.0f},
        {"empty, k 4", 4, {{0.0f, 0.0f, 0.0f, 0.0f}}, 1.0f},
        {"density 10 counts as 2", 2, {{1.0f, 0.0f, 0.0f, 10.0f}}, 1.0f / 3.0f},
        {"density 1", 2, {{1.0f, 0.0f, 0.0f, 1.0f}}, 0.5f},
    };
    const cl_float4 deposit = {{0.2f, 0.9f, 0.4f, 1.0f}};
    for (const Case& c : cases) {
        const int32_t dyeN = c.k * N;
        const std::vector<cl_float4> out =
            gather(std::vector<cl_float4>(CELLS, deposit),
                   std::vector<cl_float4>(static_cast<std::size_t>(dyeN) * dyeN, c.old), dyeN);
        cl_float4 expect;
        for (int ch = 0; ch < 3; ++ch)
            expect.s[ch] = std::sqrt(c.old.s[ch] * c.old.s[ch] * (1 - c.t) + deposit.s[ch] * deposit.s[ch] * c.t);
        expect.s[3] = c.old.s[3] + deposit.s[3];
        float worst = 0.0f;
        for (const cl_float4& v : out)
            for (int ch = 0; ch < 4; ++ch) worst = std::fmax(worst, std::fabs(v.s[ch] - expect.s[ch]));
        EXPECT_LT(worst, 1e-4f) << c.name;
    }
}

// A single deposit spreads over the fine cells whose 5 x 5 window holds it,
// largest around its centre and never above its own density.
TEST_F(HiresTest, SingleDepositReachesTheCellsWhoseWindowHoldsIt) {
    const int32_t dyeN = 2 * N;
    const int lx = 100;
    const int ly = 100;
    const cl_float4 deposit = {{0.6f, 0.3f, 0.9f, 0.8f}};
    std::vector<cl_float4> emit(CELLS);
    emit[cellIndex(lx, ly)] = deposit;
    const std::vector<cl_float4> out =
        gather(emit, std::vector<cl_float4>(static_cast<std::size_t>(dyeN) * dyeN), dyeN);

    // Along row 200 the window (floor(lxf) - 2 ... + 2) holds cell 100 for
    // fine columns 197 to 206.
    float largest = 0.0f;
    for (int hx = 190; hx <= 212; ++hx) {
        const cl_float4 v = out[cellIndex(hx, 2 * ly, dyeN)];
        const float share = gatherShare(hx, 2 * ly, 2, lx, ly);
        EXPECT_EQ(v.s[3] > 0.0f, hx >= 197 && hx <= 206) << "column " << hx;
        EXPECT_NEAR(v.s[3], deposit.s[3] * share, TOL) << "column " << hx;
        if (v.s[3] > 0.0f) {
            // An empty cell takes the gathered colour as it is.
            EXPECT_NEAR(v.s[0], deposit.s[0] * share, TOL) << "column " << hx;
        }
        EXPECT_LE(v.s[3], deposit.s[3]);
        largest = std::fmax(largest, v.s[3]);
    }
    // Largest inside the deposit's own 2 x 2 block.
    EXPECT_EQ(largest, std::fmax(out[cellIndex(2 * lx, 2 * ly, dyeN)].s[3],
                                 out[cellIndex(2 * lx + 1, 2 * ly, dyeN)].s[3]));
}

// With k = 2, fine cell 0 centres at -0.25 and gathers from low cells 0 and 1
// only, the rest of its window lying off the grid.
TEST_F(HiresTest, CornerCellGathersFromTheFirstTwoLowCells) {
    struct Case {
        int lx, ly;
        bool reaches;
    };
    const Case cases[] = {{0, 0, true}, {1, 0, true}, {0, 1, true}, {1, 1, true}, {2, 0, false}, {0, 2, false}};
    const int32_t dyeN = 2 * N;
    const cl_float4 deposit = {{0.5f, 0.5f, 0.5f, 1.0f}};
    for (const Case& c : cases) {
        std::vector<cl_float4> emit(CELLS);
        emit[cellIndex(c.lx, c.ly)] = deposit;
        const std::vector<cl_float4> out =
            gather(emit, std::vector<cl_float4>(static_cast<std::size_t>(dyeN) * dyeN), dyeN, 8);
        const float expect = c.reaches ? gatherShare(0, 0, 2, c.lx, c.ly) : 0.0f;
        EXPECT_NEAR(out[0].s[3], expect, TOL) << c.lx << "," << c.ly;
    }
    // The four in-grid weights of the corner cell sum to one.
    float sum = 0.0f;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) sum += gatherShare(0, 0, 2, x, y);
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
}

// Work-groups with no deposit near skip the weighing; a deposit strong enough
// to show through the smallest weight must still reach exactly the fine cells
// whose window holds it, wherever it sits against the groups' edges and
// whatever the groups' shape.
TEST_F(HiresTest, DepositReachesItsWholeWindowAcrossWorkGroups) {
    struct Case {
        int hScale;
        std::size_t x, y;  // work-group shape
    };
    struct Deposit {
        int lx, ly;
    };
    for (const Case g : {Case{2, 8, 8}, Case{2, 32, 2}, Case{4, 8, 8}}) {
        const int hScale = g.hScale;
        const int32_t dyeN = hScale * N;
        for (const Deposit d : {Deposit{0, 0}, Deposit{N - 1, N - 1}, Deposit{101, 37}}) {
            std::vector<cl_float4> emit(CELLS);
            emit[cellIndex(d.lx, d.ly)] = {{1.0f, 1.0f, 1.0f, 1e4f}};
            cl_mem emitBuf = buffer(emit);
            cl_mem hi = buffer<cl_float4>(std::size_t(dyeN) * dyeN);
            runGroups(kernel("zarnet_inject_hires"), dyeN, dyeN, g.x, g.y, InjectHiresArgs{emitBuf, hi, dyeN});
            const std::vector<cl_float4> out = read<cl_float4>(hi, std::size_t(dyeN) * dyeN);
            std::size_t wrong = 0;
            for (int hy = 0; hy < dyeN; ++hy) {
                for (int hx = 0; hx < dyeN; ++hx) {
                    const int lxi = int(std::floor((hx + 0.5f) / hScale - 0.5f));
                    const int lyi = int(std::floor((hy + 0.5f) / hScale - 0.5f));
                    const bool inWindow = std::abs(d.lx - lxi) <= 2 && std::abs(d.ly - lyi) <= 2;
                    wrong += (out[cellIndex(hx, hy, dyeN)].s[3] > 0.0f) != inWindow;
                }
            }
            EXPECT_EQ(wrong, 0u) << "k " << hScale << ", deposit " << d.lx << "," << d.ly << ", groups "
                                 << g.x << " x " << g.y;
        }
    }
}

}  // namespace
}  // namespace zarnet::test
