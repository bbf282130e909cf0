// A host that knows the effect only through the host's own binary interface:
// every record it hands the built module (in_data, out_data, parameter
// records, the callback tables, the basic suite, the AEGP suites, the
// pre-render and smart-render records, pixel worlds) is a buffer of the
// host's size with bytes written at the host's offsets, and every callback
// sits at the host's slot; host_facts.tsv holds those numbers. Nothing of
// the project's own declarations is used, so a record the module declares
// differently from the host shows here as a wrong value, a wrong slot called
// or a wrong frame.
//
// It drives After Effects' commands (global and parameter set-up, sequence
// set-up, re-set-up and set-down, the parameter UI update, smart pre-render
// and smart render) and Premiere Pro's (PF_Cmd_RENDER), and compares every
// frame and cache identity with the reference the stand-in rendered of the
// same scene (scene.h).
//
//   hostabi_raw_host MODULE REFERENCE_FOLDER
//
// Exit status 0 when every check holds; 1 with one line on stderr per
// failed check.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "host_facts_text.h"
#include "raw_module.h"
#include "scene.h"

namespace hostabi {
namespace {

// ---------------- the facts ----------------

struct Row {
    // What a, b and c hold depends on kind. In "record", "member", "func", "const" and "string"
    // rows a is the size, offset, slot offset, value or text. A "suite" row has the version in a,
    // the name of a "string" row in b and a record name in c. A "guide" row has the number in a
    // and the quoted code in c.
    std::string kind, name, a, b, c;
};

// Lookups scan the rows in file order and the first match wins. A name that is not there throws,
// which ends the whole run through the catch in main: without the number no record can be laid
// out, so there is nothing sensible to go on with.
class Facts {
public:
    explicit Facts(const char* text) {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::vector<std::string> fields;
            std::size_t start = 0;
            // Splits at every tab and keeps empty fields, so a column left blank still holds its
            // place. The loop ends after the piece that has no tab behind it.
            while (true) {
                const std::size_t tab = line.find('\t', start);
                fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
                if (tab == std::string::npos) break;
                start = tab + 1;
            }
            // Short rows are filled up with empty strings and longer ones cut: a line with kind,
            // name and one number gives b and c as "". The five indexes on the next line rely on
            // this.
            fields.resize(5);
            rows_.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
        }
    }

    const Row& row(const std::string& kind, const std::string& name) const {
        for (const Row& r : rows_)
            if (r.kind == kind && r.name == name) return r;
        throw std::logic_error("host_facts.tsv has no " + kind + " row " + name);
    }
    // The question without the exception, for slots that some versions of a suite do not have; see
    // Table::placeIfHeld.
    bool has(const std::string& kind, const std::string& name) const {
        return std::any_of(rows_.begin(), rows_.end(), [&](const Row& r) { return r.kind == kind && r.name == name; });
    }
    std::size_t size(const std::string& record) const { return std::stoul(row("record", record).a); }
    std::size_t at(const std::string& member) const { return std::stoul(row("member", member).a); }
    std::size_t slotOffset(const std::string& func) const { return std::stoul(row("func", func).a); }
    // Parsed as 64 bits and then narrowed, so a constant written as an unsigned 32-bit number
    // keeps its bit pattern and does not throw: 4294967295 becomes -1.
    int32_t value(const std::string& constant) const { return int32_t(std::stoll(row("const", constant).a)); }
    std::string text(const std::string& name) const { return row("string", name).a; }
    // The code column keeps its quotes, so the search for FXTC compares with 'FXTC', quotes
    // included.
    int32_t applId(const std::string& code) const {
        for (const Row& r : rows_)
            if (r.kind == "guide" && r.c == "'" + code + "'") return int32_t(std::stoll(r.a));
        throw std::logic_error("host_facts.tsv has no guide row for " + code);
    }

private:
    std::vector<Row> rows_;
};

// The table is parsed on the first call and then kept. Block sizes, offsets and slots all come
// through here, so no caller has to care whether the facts are ready yet.
const Facts& F() {
    static const Facts facts(HOST_FACTS);
    return facts;
}
std::size_t at(const std::string& member) {
    return F().at(member);
}
int32_t K(const std::string& constant) {
    return F().value(constant);
}

// ---------------- checks ----------------

std::vector<std::string> failures;
// Each session step sets this before it sends a command. A step that forgets to would have its
// failures reported under the name of the step before.
std::string phase = "start";  // what the host is doing, for the failure lines

// Records the failure and returns, so one run can report many failed checks. The line goes out at
// once and is therefore not lost if the module crashes later; main takes the exit status from the
// list.
void fail(const std::string& what) {
    failures.push_back(phase + ": " + what);
    std::fprintf(stderr, "FAIL %s: %s\n", phase.c_str(), what.c_str());
}
// Hands the condition back, so callbacks can chain several checks with || and return an error at
// the first that fails. Where the result is ignored, the failure is only noted and the callback
// still answers.
bool expect(bool ok, const std::string& what) {
    if (!ok) fail(what);
    return ok;
}
// Flags and versions, shown in hex.
struct Hex {
    // A type of its own so that expectEq picks the hexadecimal output below; as a plain uint32_t a
    // flag word would be printed in decimal.
    uint32_t value;
    bool operator==(const Hex&) const = default;
};
std::ostream& operator<<(std::ostream& out, Hex h) {
    // The text needs 11 bytes: "0x", eight digits and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", unsigned(h.value));
    return out << text;
}

// Numbers as numbers (also one-byte ones), text as text.
template <class T>
auto shown(const T& value) {
    // The unary plus promotes one-byte types to int: a uint8_t of 65 is printed as 65 and not as
    // the letter A.
    if constexpr (std::is_arithmetic_v<T>)
        return +value;
    else
        return value;
}
template <class A, class B>
bool expectEq(const A& got, const B& want, const std::string& what) {
    // The message is put together only on a mismatch. Both types need an operator<<, or must be
    // arithmetic, for the failure line.
    if (got == want) return true;
    std::ostringstream text;
    text << what << ": got " << shown(got) << ", expected " << shown(want);
    fail(text.str());
    return false;
}

// ---------------- records as bytes ----------------

// A record of the host's size, 8-byte aligned, zero-filled.
class Block {
public:
    // The storage is whole 8-byte words with one to spare: 12 bytes take two words, 16 take three,
    // and 0 takes one, so data() is not null even for an empty block. size_ keeps the exact size,
    // and the bounds checks go by that, not by the storage.
    explicit Block(std::size_t size = 0) : words_(size / 8 + 1, 0), size_(size) {}
    unsigned char* data() { return reinterpret_cast<unsigned char*>(words_.data()); }
    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(words_.data()); }
    std::size_t size() const { return size_; }

    // Copies bytes and does not cast the address, so the value may sit at an offset that does not
    // suit its alignment. The type of the argument decides how many bytes are written: callers
    // cast to the width of the host's member, as in int16_t(step.bits), because a plain int would
    // run over the neighbour.
    template <class T>
    void put(std::size_t offset, const T& value) {
        within(offset, sizeof value);
        std::memcpy(data() + offset, &value, sizeof value);
    }
    // T must have the width the host gives the member; the facts hold offsets but not member
    // widths, so a wrong T would read the neighbour's bytes without complaint as long as it stays
    // inside the record.
    template <class T>
    T get(std::size_t offset) const {
        within(offset, sizeof(T));
        T value;
        std::memcpy(&value, data() + offset, sizeof value);
        return value;
    }
    void putBytes(std::size_t offset, const void* bytes, std::size_t n) {
        within(offset, n);
        std::memcpy(data() + offset, bytes, n);
    }

private:
    void within(std::size_t offset, std::size_t n) const {
        // Throws and does not merely fail the check: the offset comes from the facts or from this
        // host's own code, not from the module, so the results after it would mean nothing.
        if (offset + n > size_) throw std::logic_error("a member outside its record: the facts table is inconsistent");
    }
    std::vector<std::uint64_t> words_;
    std::size_t size_;
};

// What the module wrote into a record it owns.
template <class T>
T read(const void* base, std::size_t offset) {
    // There is no bounds check as in Block, because a bare pointer carries no size. The caller
    // must know that the record is long enough for offset plus the size of T.
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(base) + offset, sizeof value);
    return value;
}
// The counterpart for records whose memory the module supplied. It touches just the bytes of this
// one value, so what the module had in the rest of the record stays.
template <class T>
void write(void* base, std::size_t offset, const T& value) {
    std::memcpy(static_cast<unsigned char*>(base) + offset, &value, sizeof value);
}

// The default is the empty rectangle at the origin, which checkoutLayer uses for a request that
// misses the layer. Right and bottom are exclusive: a full frame is {0, 0, width, height}.
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};
void putRect(Block& block, std::size_t offset, const Rect& r) {
    // The members go to the offsets of the facts one by one; the order of this struct's own fields
    // says nothing about the host's record.
    block.put(offset + at("PF_LRect.left"), r.left);
    block.put(offset + at("PF_LRect.top"), r.top);
    block.put(offset + at("PF_LRect.right"), r.right);
    block.put(offset + at("PF_LRect.bottom"), r.bottom);
}
Rect readRect(const void* base, std::size_t offset) {
    return {read<int32_t>(base, offset + at("PF_LRect.left")), read<int32_t>(base, offset + at("PF_LRect.top")),
            read<int32_t>(base, offset + at("PF_LRect.right")), read<int32_t>(base, offset + at("PF_LRect.bottom"))};
}
void putScale(Block& block, std::size_t offset, int32_t num, uint32_t den) {
    block.put(offset + at("PF_RationalScale.num"), num);
    block.put(offset + at("PF_RationalScale.den"), den);
}

// ---------------- callback tables ----------------

// Every slot of a table holds a trap until the host places its callback
// there: a module calling a slot this host does not answer is reported by
// table and slot.
constexpr std::size_t MAX_TABLES = 24;
// An upper bound for the slots of one table; the Table constructor throws if a record needs more.
// Every pair of table and slot costs one function, 24 * 72 = 1728 in all, so raising either limit
// grows the program.
constexpr std::size_t MAX_SLOTS = 72;
// Filled as tables are built. A trap knows its table only as a number, and this turns the number
// back into the record's name when it fires.
std::array<std::string, MAX_TABLES> tableNames;
std::size_t tableCount = 0;

// Kept out of the template so that each of the many traps is no more than a call with two numbers.
void trapped(std::size_t table, std::size_t slot) {
    fail("the module called slot " + std::to_string(slot) + " of " + tableNames[table] +
         ", which this host does not answer");
}
// One function for each table and slot, because the call itself does not say which slot it came
// through: the two numbers have to be part of the function's identity.
template <std::size_t T, std::size_t S>
std::uint64_t trap() {
    trapped(T, S);
    return 0;  // a null pointer or no error: the failure is reported above
}
using Trap = std::uint64_t (*)();
// Expands to the traps of one table in slot order, so element s is the function that reports slot
// s.
template <std::size_t T, std::size_t... S>
std::array<Trap, MAX_SLOTS> trapRow(std::index_sequence<S...>) {
    return {&trap<T, S>...};
}
// Expands over the tables in turn; the outer index is the one that Table takes from tableCount.
template <std::size_t... T>
std::array<std::array<Trap, MAX_SLOTS>, MAX_TABLES> trapRows(std::index_sequence<T...>) {
    return {trapRow<T>(std::make_index_sequence<MAX_SLOTS>{})...};
}
// The rows are built once and shared by every Table.
const std::array<std::array<Trap, MAX_SLOTS>, MAX_TABLES>& traps() {
    static const auto rows = trapRows(std::make_index_sequence<MAX_TABLES>{});
    return rows;
}

class Table {
public:
    // Takes the next table number for good: numbers are not given back when a Table goes away.
    // This program builds 5 fixed tables and 15 suites, 20 of the 24. A record counts as size / 8
    // slots of 8 bytes each, and all of them get their trap first, so place() must come
    // afterwards.
    explicit Table(const std::string& record) : record_(record), block_(F().size(record)) {
        const std::size_t slots = block_.size() / 8;
        if (tableCount == MAX_TABLES || slots > MAX_SLOTS) throw std::logic_error("too many tables or slots");
        const std::size_t index = tableCount++;
        tableNames[index] = record;
        for (std::size_t s = 0; s < slots; ++s) block_.put(s * 8, traps()[index][s]);
    }
    template <class Fn>
    void place(const std::string& slot, Fn fn) {
        // The row is looked up as the record's name, a dot and the slot, so a callback put under a
        // name the record does not have ends the run with an exception. The function pointer
        // replaces the trap in that slot; its signature is not checked against anything.
        block_.put(F().slotOffset(record_ + "." + slot), fn);
    }
    // Only where the facts hold that slot for this record (suite versions differ).
    template <class Fn>
    void placeIfHeld(const std::string& slot, Fn fn) {
        if (F().has("func", record_ + "." + slot)) place(slot, fn);
    }
    // The address stays the same for the life of the table, so it may be written into in_data, the
    // extra records and the suite answers.
    void* data() { return block_.data(); }
    const Block& block() const { return block_; }

private:
    std::string record_;
    Block block_;
};

// ---------------- the composition ----------------

struct Layer {
    int width = WIDTH, height = HEIGHT;
    // The pixels hold alpha, red, green and blue in that order and start at zero, so a new Layer
    // is fully transparent.
    std::vector<std::array<float, 4>> argb = std::vector<std::array<float, 4>>(std::size_t(WIDTH) * HEIGHT);
};
Layer patchLayer(const Patch& p) {
    Layer layer;
    // Right and bottom are exclusive: a patch with left 10 and right 12 colours columns 10 and 11.
    for (int y = p.top; y < p.bottom; ++y)
        for (int x = p.left; x < p.right; ++x)
            layer.argb[std::size_t(y) * WIDTH + x] = {p.alpha, p.red, p.green, p.blue};
    return layer;
}
// 0: the layer the effect is applied to (transparent); 1: the source; 2: the collider.
const std::array<Layer, 3>& layers() {
    // The index is the layer number used throughout: by layerAtPosition, by layerWorld and by the
    // handles in layerHandles. A change in the order here has to be made there too.
    static const std::array<Layer, 3> all{Layer{}, patchLayer(SOURCE_PATCH), patchLayer(COLLIDER_PATCH)};
    return all;
}

int bytesPerPixel(int bits) {
    // Four channels of 1, 2 or 4 bytes. Any depth other than 8 and 16 counts as 32-bit float.
    return bits == 8 ? 4 : bits == 16 ? 8 : 16;
}

// A pixel world: a PF_LayerDef record and the pixels it points to.
struct World {
    // The record points into pixels, so a copy of a World would still point at the pixels of the
    // first one, and resizing pixels would leave the pointer stale. Worlds are therefore local
    // variables or held by unique_ptr, and only their record's address is passed around.
    int width = 0, height = 0, bits = 8;
    std::vector<unsigned char> pixels;
    Block record{F().size("PF_LayerDef")};

    World(int w, int h, int depth) : width(w), height(h), bits(depth) {
        // Rows follow each other without padding. fill() counts on it when it finds a pixel as y *
        // width + x, so padded rows would need a change in both places.
        const int rowbytes = w * bytesPerPixel(depth);
        pixels.assign(std::size_t(rowbytes) * h, 0);
        record.put(at("PF_LayerDef.data"), static_cast<void*>(pixels.data()));
        record.put(at("PF_LayerDef.rowbytes"), int32_t(rowbytes));
        record.put(at("PF_LayerDef.width"), int32_t(w));
        record.put(at("PF_LayerDef.height"), int32_t(h));
        putRect(record, at("PF_LayerDef.extent_hint"), {0, 0, w, h});
        putScale(record, at("PF_LayerDef.pix_aspect_ratio"), 1, 1);
    }
    // The channels in the host's forms: 8 bits 0-255, 16 bits 0-32768, 32 bits
    // float; at a resolution factor 1/den each pixel is the layer's pixel at
    // (x * den, y * den).
    void fill(const Layer& layer, int den) {
        // Bytes in one channel: 1, 2 or 4.
        const int channel = bytesPerPixel(bits) / 4;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c) {
                    // For a world sized by scaled() the product already stays inside the layer: a
                    // width of 271 at den 2 gives 136 columns, and the last one reads column 270.
                    // The minimum repeats the edge pixel for a world larger than that.
                    const int sx = std::min(x * den, layer.width - 1), sy = std::min(y * den, layer.height - 1);
                    const float v = layer.argb[std::size_t(sy) * layer.width + sx][c];
                    unsigned char* to =
                        pixels.data() + (std::size_t(y) * width + x) * bytesPerPixel(bits) + c * channel;
                    // Values are clamped to 0..1 and then rounded to the nearest step, halves
                    // upwards: 0.5 gives lround(127.5) = 128.
                    if (bits == 8) {
                        *to = static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
                    } else if (bits == 16) {
                        // Full scale is 32768, not 65535: 0.5 becomes 16384, and 1.0 becomes
                        // 32768, which still fits the unsigned type but would not fit a signed
                        // one.
                        const auto w = static_cast<uint16_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 32768.0f));
                        std::memcpy(to, &w, sizeof w);
                    } else {
                        // Floats go through as they are, with neither clamping nor rounding.
                        std::memcpy(to, &v, sizeof v);
                    }
                }
    }
};

// How a frame's worlds are made: the depth and the resolution factor 1/den.
struct Format {
    // The defaults, 8 bits at full resolution, are what a command gets that sets no format, such
    // as the set-up commands and the parameter UI update.
    int bits = 8;
    int den = 1;
};
// A full-resolution extent at the factor: rounded up.
int scaled(int extent, const Format& f) {
    // 271 at den 2 is (271 + 1) / 2 = 136. Rounding down would drop the last column or row of an
    // odd size.
    return (extent + f.den - 1) / f.den;
}

// Makes new pixels on each call, so a module that writes into an input world cannot spoil the same
// layer for a later checkout or frame.
std::unique_ptr<World> layerWorld(int layer, const Format& f) {
    auto world = std::make_unique<World>(scaled(WIDTH, f), scaled(HEIGHT, f), f.bits);
    world->fill(layers()[std::size_t(layer)], f.den);
    return world;
}

// ---------------- host state ----------------

using Entry = int32_t (*)(int32_t cmd, void* in_data, void* out_data, void** params, void* output, void* extra);

// registerWithAegp gives it out and checkPluginId expects it back. It differs from 0, so a module
// that passes on an id it never stored is noticed.
constexpr int32_t PLUGIN_ID = 73;  // what registration hands out
constexpr int32_t NOT_FOUND = 1;   // any error: the suite or object is not there

// Its address is the effect_ref of all commands for this instance, so the object must stay where
// it is for the whole session. The name goes into the phase texts; sequenceData is the handle the
// module returned from sequence set-up.
struct Instance {
    char name = '?';
    void* sequenceData = nullptr;
};

// The module sees only the address of this object, which is also its key in Command::effects; the
// contents serve the host when the handle comes back.
struct EffectHandle {
    Instance* instance;
};
// Remembers which parameter the stream stands for, since later calls pass nothing but the stream.
struct StreamHandle {
    Instance* instance;
    int position;
};
// Handles are told apart by address, not by this number.
struct LayerHandle {
    int layer;
};
struct CompHandle {
    int unused = 0;
};
// In the order of layers(): the effect's own layer, the source, the collider. They are static
// because layers, unlike effects and streams, are not handed back by the module.
std::array<LayerHandle, 3> layerHandles{{{0}, {1}, {2}}};
CompHandle comp;

// The last two are ints, so that updateParamsUi writes them as 0 and 1.
struct FlagCall {
    int position;
    int32_t flag;
    int undoable, set;
};

// What the host knows about the command in progress.
struct Command {
    // A ledger of what the module has borrowed and called during one command. Callbacks find it
    // through host.command and enter or strike out items; send() then expects the borrowed items
    // to be gone. Each command needs a new one, or leftovers of an earlier command would be
    // counted again.
    std::string name;
    Instance* instance = nullptr;
    Format format;
    bool preRender = false, smartRender = false;
    // smartFrame copies this from the pre-render command into the render command, because the ids
    // of pixel checkouts are declared in one and used in the other.
    std::map<int32_t, int> declared;  // pre-render checkout id -> position
    std::vector<unsigned char> identity;
    // The key is the address of the module's own record, which is all that checkin_param passes
    // back.
    std::map<const void*, int> outstanding;  // checked-out parameter records -> position
    std::map<std::string, int> suites;       // "name/version" -> acquisitions minus releases
    // The ledger owns the handles. Disposing erases and frees one, and a handle the module forgot
    // is freed with the Command, after send() has reported it.
    std::map<void*, std::unique_ptr<EffectHandle>> effects;
    std::map<void*, std::unique_ptr<StreamHandle>> streams;
    // One stream may have several values out at once, so it can appear here more than once, and
    // each disposal strikes out one of them.
    std::multiset<void*> values;  // stream values by their stream
    // The worlds stay until the Command goes, also after their check-in, so the pointer given to
    // the module holds for the whole render.
    std::map<int32_t, std::unique_ptr<World>> pixelWorlds;
    std::vector<int32_t> pixelCheckouts, pixelCheckins;
    // Pixels of layer parameters. The records copied to the module point into them, so they too
    // are kept until the Command goes.
    std::vector<std::unique_ptr<World>> paramWorlds;
    World* output = nullptr;
    std::vector<FlagCall> flags;
    // One entry for each call, repeats included, which declared cannot show because it keeps one
    // entry for each id.
    std::vector<int> layerCheckouts;  // positions
};

// The handle is the address of block, so it is a pointer to a pointer: reading through it gives
// the address of the bytes. The record must not move while the handle is out, hence the unique_ptr
// around it in HostState.
struct HandleRecord {
    void* block = nullptr;
    std::vector<unsigned char> bytes;
    int locks = 0;
};

// There is one global state because the callbacks are plain functions that receive no pointer to
// their host. It lasts over both sessions: counters keep running, while paramsSetup empties the
// declared parameters.
struct HostState {
    bool premiere = false;
    Entry entry = nullptr;
    int moduleRef = 0;            // its address is the effect_ref of module-level commands
    std::vector<Block> declared;  // parameter records by position; [0] is the host's input layer
    // paramsSetup looks these up by parameter id. Until then -1 matches no position, so
    // layerAtPosition knows just the input layer.
    int sourcePosition = -1, colliderPosition = -1, qualityPosition = -1;
    std::map<void*, std::unique_ptr<HandleRecord>> handles;
    std::map<std::string, int> calls;  // callback name -> times called
    std::string registeredName;
    Command* command = nullptr;
    uint16_t specMajor = 0, specMinor = 0;  // from the property list
};
HostState host;

// Counts every call, also one that is refused afterwards. The session steps compare the count
// before and after a command to see whether a callback was used at all.
void called(const char* what) {
    ++host.calls[what];
}

// The gate for callbacks that carry an effect_ref. It counts the call, then reports one made
// outside a command or with a foreign reference and returns null, and the callers turn that into
// an error code.
Command* commandFor(void* ref, const char* what) {
    called(what);
    if (!host.command) {
        fail(std::string(what) + " called outside a command");
        return nullptr;
    }
    // Commands without an instance carry the address of moduleRef, the others that of their
    // Instance; records() makes the same choice when it fills in_data, and the two have to agree.
    void* expected = host.command->instance ? static_cast<void*>(host.command->instance) : &host.moduleRef;
    if (ref != expected) {
        fail(std::string(what) + " called with an effect_ref that is not the one in_data carried");
        return nullptr;
    }
    return host.command;
}

// The gate for callbacks without an effect_ref, where only the existence of a running command can
// be checked. It returns null if there is none.
Command* current(const char* what) {
    called(what);
    if (!host.command) fail(std::string(what) + " called outside a command");
    return host.command;
}

int layerAtPosition(int position) {
    if (position == 0) return 0;
    if (position == host.sourcePosition) return 1;
    if (position == host.colliderPosition) return 2;
    // Any other position, such as a layer parameter the scene leaves unset, has no layer. Callers
    // must test for -1 before they use the result as an index.
    return -1;
}

// Fixed point with 16 fraction bits, rounded to the nearest step: 1.5 becomes 98304. The clamp
// comes before the conversion, because a value outside the 32-bit range would otherwise be cut to
// unrelated low bits; infinities end at the limits, and NaN, which a clamp lets through, becomes
// 0.
int32_t toFixed(double value) {
    const double steps = value * 65536.0;
    if (std::isnan(steps)) return 0;
    return int32_t(std::llround(
        std::clamp(steps, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()))));
}

// A parameter's record as the host hands it out: what the effect declared
// with the value the composition holds (defaults, except the scene's layers
// and quality). A layer parameter's pixels go to *world.
Block paramRecord(int position, const Format& format, std::unique_ptr<World>* world) {
    // Works on a copy, so what the module declared stays as it was for the next checkout. A
    // position that was not declared makes at() throw.
    Block r = host.declared.at(std::size_t(position));
    const std::size_t u = at("PF_ParamDef.u");
    const int32_t type = r.get<int32_t>(at("PF_ParamDef.param_type"));
    if (type == K("PF_Param_FLOAT_SLIDER")) {
        const std::size_t fs = u + at("PF_ParamDefUnion.fs_d");
        // The default is declared as a float but the value is a double; reading either with the
        // other's width would give a wrong number.
        r.put(fs + at("PF_FloatSliderDef.value"), double(r.get<float>(fs + at("PF_FloatSliderDef.dephault"))));
    } else if (type == K("PF_Param_ANGLE")) {
        const std::size_t ad = u + at("PF_ParamDefUnion.ad");
        r.put(ad + at("PF_AngleDef.value"), r.get<int32_t>(ad + at("PF_AngleDef.dephault")));
    } else if (type == K("PF_Param_CHECKBOX")) {
        const std::size_t bd = u + at("PF_ParamDefUnion.bd");
        r.put(bd + at("PF_CheckBoxDef.value"),
              int32_t(r.get<unsigned char>(bd + at("PF_CheckBoxDef.dephault")) ? 1 : 0));
    } else if (type == K("PF_Param_POPUP")) {
        const std::size_t pd = u + at("PF_ParamDefUnion.pd");
        const int32_t value =
            position == host.qualityPosition ? QUALITY : r.get<int16_t>(pd + at("PF_PopupDef.dephault"));
        // The default is stored in 16 bits, the value in 32. The quality control gets the scene's
        // setting in place of its default.
        r.put(pd + at("PF_PopupDef.value"), value);
    } else if (type == K("PF_Param_COLOR")) {
        const std::size_t cd = u + at("PF_ParamDefUnion.cd");
        r.put(cd + at("PF_ColorDef.value"), r.get<uint32_t>(cd + at("PF_ColorDef.dephault")));
    } else if (type == K("PF_Param_POINT")) {
        // Points are declared in percent of the layer; the host hands out
        // pixels of the frame's resolution.
        const std::size_t td = u + at("PF_ParamDefUnion.td");
        // A default of 50 percent is stored as 50 * 65536 = 3276800; dividing by 65536 and by 100
        // gives 0.5, so the point lies at half the width. At den 2 the value handed out is half of
        // that again, a quarter of the full width in pixels.
        const double x = r.get<int32_t>(td + at("PF_PointDef.x_dephault")) / 65536.0 / 100.0 * WIDTH;
        const double y = r.get<int32_t>(td + at("PF_PointDef.y_dephault")) / 65536.0 / 100.0 * HEIGHT;
        r.put(td + at("PF_PointDef.x_value"), toFixed(x * (1.0 / format.den)));
        r.put(td + at("PF_PointDef.y_value"), toFixed(y * (1.0 / format.den)));
    } else if (type == K("PF_Param_LAYER")) {
        const std::size_t ld = u + at("PF_ParamDefUnion.ld");
        const Block empty(F().size("PF_LayerDef"));
        // The layer record is blanked first, so a parameter without a layer shows a null data
        // pointer and zero sizes, not what the module happened to declare there.
        r.putBytes(ld, empty.data(), empty.size());
        const int layer = layerAtPosition(position);
        if (layer >= 0 && world) {
            *world = layerWorld(layer, format);
            // The copied record holds the address of the new world's pixels, so the caller must
            // keep *world for as long as the module may read the record.
            r.putBytes(ld, (*world)->record.data(), (*world)->record.size());
        }
    }
    return r;
}

// ---------------- effect callbacks ----------------

int32_t checkoutParam(void* ref, int32_t index, int32_t time, int32_t step, uint32_t scale, void* def) {
    // Wrong references, positions and null records are refused with an error, since there would be
    // nothing to fill in. A wrong time, step or scale is only reported, and the record is still
    // delivered, so the rest of the command can be checked as well.
    Command* c = commandFor(ref, "checkout_param");
    if (!c) return K("PF_Err_BAD_CALLBACK_PARAM");
    if (!expect(c->instance != nullptr, "checkout_param during a module-level command") ||
        !expect(def != nullptr, "checkout_param with a null record") ||
        !expect(index >= 0 && std::size_t(index) < host.declared.size(),
                "checkout_param of position " + std::to_string(index)))
        return K("PF_Err_BAD_CALLBACK_PARAM");
    expectEq(step, TIME_STEP, "checkout_param time step");
    expectEq(scale, TIME_SCALE, "checkout_param time scale");
    // Times must fall on a whole frame: with a step of 100, 300 passes and 250 is reported.
    expect(time >= 0 && time % TIME_STEP == 0, "checkout_param at time " + std::to_string(time));
    std::unique_ptr<World> world;
    const Block record = paramRecord(index, c->format, &world);
    // Writes the host's full record size into the module's buffer. A module that declares the
    // record smaller than the host has its neighbouring memory overwritten, as it would in the
    // host.
    std::memcpy(def, record.data(), record.size());
    if (world) c->paramWorlds.push_back(std::move(world));
    // A second checkout into the same buffer would leave one entry for two loans, so it has to be
    // noticed before the entry is written.
    expect(c->outstanding.count(def) == 0, "checkout_param into a record still checked out");
    c->outstanding[def] = index;
    return K("PF_Err_NONE");
}

int32_t checkinParam(void* ref, void* def) {
    Command* c = commandFor(ref, "checkin_param");
    if (!c) return K("PF_Err_BAD_CALLBACK_PARAM");
    // erase() returns how many entries went, so one call both ends the loan and reveals a record
    // that was not out, or was checked in twice.
    if (!expect(c->outstanding.erase(def) == 1, "checkin_param of a record not checked out"))
        return K("PF_Err_BAD_CALLBACK_PARAM");
    return K("PF_Err_NONE");
}

int32_t addParam(void* ref, int32_t index, void* def) {
    Command* c = commandFor(ref, "add_param");
    if (!c) return K("PF_Err_BAD_CALLBACK_PARAM");
    // The call is noted as wrong outside parameter set-up, but the record is still added.
    expectEq(c->name, std::string("PF_Cmd_PARAMS_SETUP"), "add_param during");
    // With -1 the record goes to the end, which is how the position of each parameter follows from
    // the order of the calls.
    expectEq(index, -1, "add_param index");
    if (!expect(def != nullptr, "add_param with a null record")) return K("PF_Err_BAD_CALLBACK_PARAM");
    Block record(F().size("PF_ParamDef"));
    // The record is copied, so the module may use the same buffer for its next parameter. Pointers
    // inside it, such as a popup's choices text, are copied as addresses, and the text has to stay
    // in place until paramsSetup reads it.
    record.putBytes(0, def, record.size());
    host.declared.push_back(record);
    return K("PF_Err_NONE");
}

int32_t abortCheck(void* ref) {
    // Checks the call but never asks the module to stop, so a frame is rendered to its end.
    commandFor(ref, "abort");
    return K("PF_Err_NONE");
}

int32_t progress(void* ref, int32_t count, int32_t total) {
    // Accepts counts from 0 up to and including the total. The answer is no error even for a wrong
    // count, so a bad report does not cut the render short.
    if (commandFor(ref, "progress"))
        expect(total > 0 && count >= 0 && count <= total,
               "progress of " + std::to_string(count) + " out of " + std::to_string(total));
    return K("PF_Err_NONE");
}

// Reports an unknown handle under the caller's name and returns null. A disposed handle is unknown
// as well, so its second use is caught here.
HandleRecord* findHandle(void* handle, const char* what) {
    auto found = host.handles.find(handle);
    if (found == host.handles.end()) {
        fail(std::string(what) + " of a handle the host did not give out (or already disposed)");
        return nullptr;
    }
    return found->second.get();
}

void* newHandle(uint64_t size) {
    called("host_new_handle");
    auto record = std::make_unique<HandleRecord>();
    record->bytes.assign(std::size_t(size) + 1, 0);  // never an empty block
    // Shrinking by one byte does not reallocate, so a request for 0 bytes still has storage behind
    // it, while bytes.size() is the size that was asked for. The address is taken after this step.
    record->bytes.resize(std::size_t(size));
    record->block = record->bytes.data();
    void* handle = &record->block;
    // The map takes over the pointer and not the record itself, so the handle computed above stays
    // right whatever is added later.
    host.handles[handle] = std::move(record);
    return handle;
}

void* lockHandle(void* handle) {
    called("host_lock_handle");
    HandleRecord* record = findHandle(handle, "host_lock_handle");
    if (!record) return nullptr;
    // Locks are counted, not switched: two locks need two unlocks. sequenceSetup expects the count
    // to be back at 0.
    ++record->locks;
    return record->block;
}

void unlockHandle(void* handle) {
    called("host_unlock_handle");
    // An unlock without a lock is reported and leaves the count at 0, so it does not hide a lock
    // that is missing its unlock later.
    if (HandleRecord* record = findHandle(handle, "host_unlock_handle"))
        if (expect(record->locks > 0, "host_unlock_handle of a handle not locked")) --record->locks;
}

void disposeHandle(void* handle) {
    called("host_dispose_handle");
    // Frees the bytes at once, whatever the lock count is; pointers the module got from a lock end
    // here.
    if (findHandle(handle, "host_dispose_handle")) host.handles.erase(handle);
}

uint64_t handleSize(void* handle) {
    called("host_get_handle_size");
    const HandleRecord* record = findHandle(handle, "host_get_handle_size");
    // An unknown handle gives 0 after it has been reported, which a module may take for an empty
    // block.
    return record ? record->bytes.size() : 0;
}

// ---------------- pre-render and smart render ----------------

int32_t checkoutLayer(void* ref, int32_t index, int32_t checkoutId, const void* request, int32_t time, int32_t step,
                      uint32_t scale, void* result) {
    // Allowed in pre-render only. It gives out no pixels: it notes which position the id stands
    // for and answers with rectangles. The pixels follow in checkoutLayerPixels under the same id.
    Command* c = commandFor(ref, "checkout_layer");
    if (!c || !expect(c->preRender, "checkout_layer outside PF_Cmd_SMART_PRE_RENDER") ||
        !expect(request && result, "checkout_layer with a null request or result"))
        return K("PF_Err_BAD_CALLBACK_PARAM");
    expectEq(step, TIME_STEP, "checkout_layer time step");
    expectEq(scale, TIME_SCALE, "checkout_layer time scale");
    expect(time >= 0, "checkout_layer at a negative time");
    // Position 0 is the input layer and needs no type check; any other must be one of the declared
    // positions and a layer parameter.
    expect(index == 0 ||
               (index > 0 && std::size_t(index) < host.declared.size() &&
                host.declared[std::size_t(index)].get<int32_t>(at("PF_ParamDef.param_type")) == K("PF_Param_LAYER")),
           "checkout_layer of position " + std::to_string(index) + ", not a layer parameter");
    // Repeating an id for the same position is fine. The comparison must run before the assignment
    // below, which would make it true in every case.
    expect(c->declared.count(checkoutId) == 0 || c->declared[checkoutId] == index,
           "checkout id " + std::to_string(checkoutId) + " used for two positions");
    c->declared[checkoutId] = index;
    c->layerCheckouts.push_back(index);

    // Starts from zeros, so a layer parameter with nothing chosen answers with empty rectangles
    // and a reference size of 0, together with no error.
    Block out(F().size("PF_CheckoutResult"));
    putScale(out, at("PF_CheckoutResult.par"), 1, 1);
    if (const int layer = layerAtPosition(index); layer >= 0) {
        const Rect extent{0, 0, scaled(WIDTH, c->format), scaled(HEIGHT, c->format)};
        const Rect asked = readRect(request, at("PF_RenderRequest.rect"));
        // The overlap of what was asked for and what the layer has: asking for columns -10 to 100
        // of a layer 240 wide gives 0 to 100.
        Rect r{std::max(extent.left, asked.left), std::max(extent.top, asked.top), std::min(extent.right, asked.right),
               std::min(extent.bottom, asked.bottom)};
        // Areas that do not meet give a right edge left of the left one, or the same for top and
        // bottom; that becomes the plain empty rectangle.
        if (r.right <= r.left || r.bottom <= r.top) r = {};
        putRect(out, at("PF_CheckoutResult.result_rect"), r);
        putRect(out, at("PF_CheckoutResult.max_result_rect"), extent);
        // The reference size is the full one even at a reduced resolution, while the rectangles
        // above are in reduced pixels.
        out.put(at("PF_CheckoutResult.ref_width"), int32_t(WIDTH));
        out.put(at("PF_CheckoutResult.ref_height"), int32_t(HEIGHT));
    }
    // The whole record of the host's size, as the host writes it.
    std::memcpy(result, out.data(), out.size());
    return K("PF_Err_NONE");
}

int32_t guidMixIn(void* ref, uint32_t size, const void* bytes) {
    Command* c = commandFor(ref, "GuidMixInPtr");
    if (!c || !expect(c->preRender, "GuidMixInPtr outside PF_Cmd_SMART_PRE_RENDER") ||
        !expect(size == 0 || bytes, "GuidMixInPtr with null bytes"))
        return K("PF_Err_BAD_CALLBACK_PARAM");
    const auto* begin = static_cast<const unsigned char*>(bytes);
    // The pieces are joined in call order without separators, and smartFrame returns the result as
    // the frame's identity. The order and the length of the pieces therefore matter when it is
    // compared with the reference. An empty piece with a null pointer adds nothing.
    c->identity.insert(c->identity.end(), begin, begin + size);
    return K("PF_Err_NONE");
}

int32_t checkoutLayerPixels(void* ref, int32_t checkoutId, void** world) {
    Command* c = commandFor(ref, "checkout_layer_pixels");
    if (!c || !expect(c->smartRender, "checkout_layer_pixels outside PF_Cmd_SMART_RENDER") ||
        !expect(world != nullptr, "checkout_layer_pixels with a null result"))
        return K("PF_Err_BAD_CALLBACK_PARAM");
    *world = nullptr;
    // Noted before the id is checked, so an undeclared id appears in the list too and is missed at
    // the end if it is not checked in.
    c->pixelCheckouts.push_back(checkoutId);
    auto declared = c->declared.find(checkoutId);
    if (!expect(declared != c->declared.end(),
                "checkout_layer_pixels of checkout id " + std::to_string(checkoutId) + ", not declared in pre-render"))
        return K("PF_Err_BAD_CALLBACK_PARAM");
    const int layer = layerAtPosition(declared->second);
    // A parameter without a layer is no error: the module gets a null world and has to cope with
    // it.
    if (layer < 0) return K("PF_Err_NONE");
    // Asking for the same id twice gives the same world, not a second copy.
    auto& pixels = c->pixelWorlds[checkoutId];
    if (!pixels) pixels = layerWorld(layer, c->format);
    *world = pixels->record.data();
    return K("PF_Err_NONE");
}

int32_t checkinLayerPixels(void* ref, int32_t checkoutId) {
    Command* c = commandFor(ref, "checkin_layer_pixels");
    if (!c) return K("PF_Err_BAD_CALLBACK_PARAM");
    // Pairs are not counted here. smartFrame later looks for at least one check-in for each id
    // that was checked out.
    expect(c->declared.count(checkoutId) == 1, "checkin_layer_pixels of an undeclared checkout id");
    c->pixelCheckins.push_back(checkoutId);
    return K("PF_Err_NONE");
}

int32_t checkoutOutput(void* ref, void** world) {
    Command* c = commandFor(ref, "checkout_output");
    // The world belongs to smartFrame, which reads the pixels after the command; the module draws
    // straight into them.
    if (!c || !expect(c->smartRender && c->output, "checkout_output outside PF_Cmd_SMART_RENDER") ||
        !expect(world != nullptr, "checkout_output with a null result"))
        return K("PF_Err_BAD_CALLBACK_PARAM");
    *world = c->output->record.data();
    return K("PF_Err_NONE");
}

// ---------------- suites ----------------

int32_t registerWithAegp(void*, const char* name, int32_t* id) {
    // Fails the check if there is no command running but still hands out the id. The name is kept
    // for globalSetup, which compares it with the property list.
    current("AEGP_RegisterWithAEGP");
    if (!expect(id != nullptr, "AEGP_RegisterWithAEGP with a null id")) return K("A_Err_PARAMETER");
    host.registeredName = name ? name : "";
    *id = PLUGIN_ID;
    return K("A_Err_NONE");
}

void checkPluginId(int32_t id, const char* what) {
    // A wrong id is reported and does not stop the call, so the checks after it still run.
    expectEq(id, PLUGIN_ID, std::string(what) + " plug-in id");
}

int32_t getEffectLayer(void* ref, void** layer) {
    Command* c = commandFor(ref, "AEGP_GetEffectLayer");
    if (!c || !layer) return K("A_Err_PARAMETER");
    *layer = &layerHandles[0];
    return K("A_Err_NONE");
}

int32_t getNewEffectForEffect(int32_t id, void* ref, void** effect) {
    Command* c = commandFor(ref, "AEGP_GetNewEffectForEffect");
    checkPluginId(id, "AEGP_GetNewEffectForEffect");
    if (!c || !expect(c->instance && effect, "AEGP_GetNewEffectForEffect without an instance or result"))
        return K("A_Err_PARAMETER");
    // The handle remembers the instance of the running command, because the stream calls that
    // follow pass no effect_ref.
    auto handle = std::make_unique<EffectHandle>(EffectHandle{c->instance});
    *effect = handle.get();
    // The key is read before the unique_ptr is moved from: std::move is only a cast, and the move
    // itself happens in the assignment, after both sides have been evaluated.
    c->effects[handle.get()] = std::move(handle);
    return K("A_Err_NONE");
}

int32_t convertEffectToCompTime(void* ref, int32_t time, uint32_t scale, void* compTime) {
    // Needs no instance, only the right effect_ref; value and scale are written back unchanged.
    Command* c = commandFor(ref, "AEGP_ConvertEffectToCompTime");
    if (!c || !compTime) return K("A_Err_PARAMETER");
    // The layer starts at composition time 0: the times agree.
    write(compTime, at("A_Time.value"), time);
    write(compTime, at("A_Time.scale"), scale);
    return K("A_Err_NONE");
}

int32_t disposeEffect(void* effect) {
    Command* c = current("AEGP_DisposeEffect");
    // Erasing frees the handle and shows whether it was live. An address that was disposed before,
    // or never given out, erases nothing and is reported.
    if (!c || !expect(c->effects.erase(effect) == 1, "AEGP_DisposeEffect of an effect handle that is not live"))
        return K("A_Err_PARAMETER");
    return K("A_Err_NONE");
}

int32_t getNewEffectStreamByIndex(int32_t id, void* effect, int32_t index, void** stream) {
    Command* c = current("AEGP_GetNewEffectStreamByIndex");
    checkPluginId(id, "AEGP_GetNewEffectStreamByIndex");
    if (!c || !stream) return K("A_Err_PARAMETER");
    *stream = nullptr;
    auto live = c->effects.find(effect);
    // Position 0 is refused here, although checkout_param accepts it: streams are offered just for
    // parameters the module added itself.
    if (!expect(live != c->effects.end(), "AEGP_GetNewEffectStreamByIndex with an effect handle that is not live") ||
        !expect(index > 0 && std::size_t(index) < host.declared.size(),
                "AEGP_GetNewEffectStreamByIndex of position " + std::to_string(index)))
        return K("A_Err_PARAMETER");
    auto handle = std::make_unique<StreamHandle>(StreamHandle{live->second->instance, index});
    *stream = handle.get();
    // The stream holds its own copy of instance and position, so it stays usable after the effect
    // handle it came from has been disposed.
    c->streams[handle.get()] = std::move(handle);
    return K("A_Err_NONE");
}

int32_t disposeStream(void* stream) {
    Command* c = current("AEGP_DisposeStream");
    // Values obtained from the stream are counted apart, so disposing the stream does not dispose
    // them.
    if (!c || !expect(c->streams.erase(stream) == 1, "AEGP_DisposeStream of a stream that is not live"))
        return K("A_Err_PARAMETER");
    return K("A_Err_NONE");
}

int32_t getNewStreamValue(int32_t id, void* stream, int16_t, const void* time, unsigned char, void* value) {
    Command* c = current("AEGP_GetNewStreamValue");
    checkPluginId(id, "AEGP_GetNewStreamValue");
    if (!c || !value || !time) return K("A_Err_PARAMETER");
    // The address serves as a key before anything is read through it, so a stale or foreign
    // pointer is reported and not followed.
    auto live = c->streams.find(stream);
    if (!expect(live != c->streams.end(), "AEGP_GetNewStreamValue of a stream that is not live"))
        return K("A_Err_PARAMETER");
    Block out(F().size("AEGP_StreamValue2"));
    // disposeStreamValue reads this field to learn which stream a value belongs to; a module that
    // overwrites it before disposal gets a failure.
    out.put(at("AEGP_StreamValue2.streamH"), stream);
    const int position = live->second->position;
    const bool layerParam =
        host.declared[std::size_t(position)].get<int32_t>(at("PF_ParamDef.param_type")) == K("PF_Param_LAYER");
    expect(layerParam, "AEGP_GetNewStreamValue of position " + std::to_string(position) + ", not a layer parameter");
    // AEGP layer ids are 1 + the layer's index here; 0 names no layer.
    const int layer = layerAtPosition(position);
    // The source gives 2, the collider 3, and a parameter without a layer 0. getLayerFromLayerId
    // does the reverse and refuses 0, so the module has to test for it first.
    out.put(at("AEGP_StreamValue2.val") + at("AEGP_StreamVal2.layer_id"), int32_t(layer >= 0 ? layer + 1 : 0));
    std::memcpy(value, out.data(), out.size());
    // Entered under the stream and not under the address of the value, so the module may move or
    // copy the record before it disposes it.
    c->values.insert(stream);
    return K("A_Err_NONE");
}

int32_t disposeStreamValue(void* value) {
    Command* c = current("AEGP_DisposeStreamValue");
    if (!c || !value) return K("A_Err_PARAMETER");
    auto found = c->values.find(read<void*>(value, at("AEGP_StreamValue2.streamH")));
    if (!expect(found != c->values.end(), "AEGP_DisposeStreamValue of a value that is not live"))
        return K("A_Err_PARAMETER");
    // Erases through the iterator, which removes one entry. Erasing by key would strike out all
    // values of that stream at once and hide one that is never disposed.
    c->values.erase(found);
    return K("A_Err_NONE");
}

int32_t getLayerStreamValue(void* layer, int32_t which, int16_t, const void* time, unsigned char, void* value,
                            int32_t* type) {
    current("AEGP_GetLayerStreamValue");
    // Any of the three layers may be asked; the answer does not depend on which.
    const bool known = layer == &layerHandles[1] || layer == &layerHandles[2] || layer == &layerHandles[0];
    if (!expect(known && value && time, "AEGP_GetLayerStreamValue of an unknown layer or with null records"))
        return K("A_Err_PARAMETER");
    // Layers of the composition's size, anchored at their centre, at 100 %.
    double x = WIDTH / 2.0, y = HEIGHT / 2.0, z = 0;
    int32_t streamType = K("AEGP_StreamType_ThreeD_SPATIAL");
    if (which == K("AEGP_LayerStream_SCALE")) {
        // Scale is in percent, hence 100 and not 1, and it has a stream type of its own. Position
        // and anchor point share the centre, so a layer is neither moved nor scaled against the
        // composition.
        x = y = z = 100;
        streamType = K("AEGP_StreamType_ThreeD");
    } else if (!expect(which == K("AEGP_LayerStream_POSITION") || which == K("AEGP_LayerStream_ANCHORPOINT"),
                       "AEGP_GetLayerStreamValue of layer stream " + std::to_string(which))) {
        return K("A_Err_PARAMETER");
    }
    // Writes the three coordinates and leaves the rest of the record alone. No disposal is
    // expected, so nothing is entered in the ledger.
    const std::size_t d3 = at("AEGP_StreamVal2.three_d");
    write(value, d3 + at("AEGP_ThreeDVal.x"), x);
    write(value, d3 + at("AEGP_ThreeDVal.y"), y);
    write(value, d3 + at("AEGP_ThreeDVal.z"), z);
    if (type) *type = streamType;
    return K("A_Err_NONE");
}

int32_t setDynamicStreamFlag(void* stream, int32_t flag, unsigned char undoable, unsigned char set) {
    Command* c = current("AEGP_SetDynamicStreamFlag");
    if (!c) return K("A_Err_PARAMETER");
    auto live = c->streams.find(stream);
    if (!expect(live != c->streams.end(), "AEGP_SetDynamicStreamFlag on a stream that is not live"))
        return K("A_Err_PARAMETER");
    // The calls are kept in order, repeats included, and updateParamsUi compares the list with the
    // reference. The flags have no effect on the records this host hands out.
    c->flags.push_back({live->second->position, flag, undoable != 0, set != 0});
    return K("A_Err_NONE");
}

int32_t getLayerParentComp(void* layer, void** parent) {
    current("AEGP_GetLayerParentComp");
    // Only the layer the effect sits on is asked for its composition; a source or collider handle
    // counts as a failure.
    if (!expect(layer == &layerHandles[0] && parent, "AEGP_GetLayerParentComp of another than the effect's layer"))
        return K("A_Err_PARAMETER");
    *parent = &comp;
    return K("A_Err_NONE");
}

int32_t getLayerFromLayerId(void* parent, int32_t id, void** layer) {
    current("AEGP_GetLayerFromLayerID");
    if (!expect(parent == &comp && layer, "AEGP_GetLayerFromLayerID of another composition"))
        return K("A_Err_PARAMETER");
    *layer = nullptr;
    // Ids 1 to 3 stand for indexes 0 to 2 of layerHandles. With any other id the result stays the
    // null set above.
    if (!expect(id >= 1 && id <= 3, "AEGP_GetLayerFromLayerID of layer id " + std::to_string(id)))
        return K("A_Err_PARAMETER");
    *layer = &layerHandles[std::size_t(id - 1)];
    return K("A_Err_NONE");
}

int32_t getLayerObjectType(void* layer, int32_t* type) {
    current("AEGP_GetLayerObjectType");
    if (!type) return K("A_Err_PARAMETER");
    // A wrong layer is reported, yet the type is still filled in, so the module does not run on
    // with a value that was never set.
    expect(layer == &layerHandles[1] || layer == &layerHandles[2], "AEGP_GetLayerObjectType of an unknown layer");
    *type = K("AEGP_ObjectType_AV");
    return K("A_Err_NONE");
}

int32_t getConstSequenceData(void* ref, void** sequenceData) {
    Command* c = commandFor(ref, "PF_GetConstSequenceData");
    if (!c || !expect(c->instance && sequenceData, "PF_GetConstSequenceData without an instance or result"))
        return K("PF_Err_BAD_CALLBACK_PARAM");
    *sequenceData = c->instance->sequenceData;
    return K("PF_Err_NONE");
}

// One suite the host offers: its name text, its version value and the
// record of that version, from the version constant's row.
struct Offered {
    // The name and the version must both match what the module asks for, because each version has
    // a table of its own.
    std::string name;
    int32_t version;
    std::unique_ptr<Table> table;
    bool aegp;
};

// Building this takes five of the table numbers, before any suite is added. The module gets the
// addresses of these tables, so the object must live as long as the module may call through them.
struct Tables {
    Table interact{"PF_InteractCallbacks"};
    Table utils{"PF_UtilCallbacks"};
    Table preRender{"PF_PreRenderCallbacks"};
    Table smartRender{"PF_SmartRenderCallbacks"};
    Table basic{"SPBasicSuite"};
    std::vector<Offered> suites;
};
// Points at the Tables object that run() owns. It must be set before buildTables, since offer()
// adds to the suites through it.
Tables* tables = nullptr;

// Tries every suite callback on every table, and a slot is taken where the facts list it for that
// record. A new suite version therefore needs its rows and an entry in buildTables, not a list of
// its functions. A slot left out keeps its trap.
void offer(const std::string& versionConstant) {
    const Row& row = F().row("suite", versionConstant);
    auto table = std::make_unique<Table>(row.c);
    table->placeIfHeld("AEGP_RegisterWithAEGP", &registerWithAegp);
    table->placeIfHeld("AEGP_GetEffectLayer", &getEffectLayer);
    table->placeIfHeld("AEGP_GetNewEffectForEffect", &getNewEffectForEffect);
    table->placeIfHeld("AEGP_ConvertEffectToCompTime", &convertEffectToCompTime);
    table->placeIfHeld("AEGP_DisposeEffect", &disposeEffect);
    table->placeIfHeld("AEGP_GetNewEffectStreamByIndex", &getNewEffectStreamByIndex);
    table->placeIfHeld("AEGP_DisposeStream", &disposeStream);
    table->placeIfHeld("AEGP_GetNewStreamValue", &getNewStreamValue);
    table->placeIfHeld("AEGP_DisposeStreamValue", &disposeStreamValue);
    table->placeIfHeld("AEGP_GetLayerStreamValue", &getLayerStreamValue);
    table->placeIfHeld("AEGP_SetDynamicStreamFlag", &setDynamicStreamFlag);
    table->placeIfHeld("AEGP_GetLayerParentComp", &getLayerParentComp);
    table->placeIfHeld("AEGP_GetLayerFromLayerID", &getLayerFromLayerId);
    table->placeIfHeld("AEGP_GetLayerObjectType", &getLayerObjectType);
    table->placeIfHeld("PF_GetConstSequenceData", &getConstSequenceData);
    const std::string name = F().text(row.b);
    // The name text starting with "AEGP " decides whether the suite is withheld in the second
    // session; a suite whose name starts otherwise is offered in both.
    tables->suites.push_back({name, int32_t(std::stoll(row.a)), std::move(table), name.rfind("AEGP ", 0) == 0});
}

int32_t acquireSuite(const char* name, int32_t version, const void** suite) {
    Command* c = current("AcquireSuite");
    if (!suite || !name) return NOT_FOUND;
    *suite = nullptr;
    // The same text is the key in Command::suites, so a release has to name the same version as
    // its acquisition; another version counts as a release too many.
    const std::string key = std::string(name) + "/" + std::to_string(version);
    for (Offered& offered : tables->suites) {
        if (offered.name != name || offered.version != version) continue;
        // Checked after the match, so this failure says that the suite exists but not in this
        // host, while the one below means that it does not exist at all.
        if (offered.aegp && host.premiere) {
            fail("asked Premiere Pro, which has no AEGP suites, for " + key);
            return NOT_FOUND;
        }
        // Counted only when the suite is really handed out. A refused request leaves nothing to
        // release.
        if (c) ++c->suites[key];
        *suite = offered.table->data();
        return K("kSPNoError");
    }
    fail("asked for suite " + key + ", a name and version the host does not have");
    return NOT_FOUND;
}

int32_t releaseSuite(const char* name, int32_t version) {
    Command* c = current("ReleaseSuite");
    if (!c || !name) return NOT_FOUND;
    const std::string key = std::string(name) + "/" + std::to_string(version);
    // An unknown key is created with the count 0 and so fails here. The entry it leaves behind
    // does no harm, because send() expects 0 anyway.
    if (!expect(c->suites[key] > 0, "ReleaseSuite of " + key + " more often than acquired")) return NOT_FOUND;
    --c->suites[key];
    return K("kSPNoError");
}

// Must run before the first records() call, which copies the interact table into in_data; a
// callback placed later would not be in that copy.
void buildTables(Tables& t) {
    t.interact.place("checkout_param", &checkoutParam);
    t.interact.place("checkin_param", &checkinParam);
    t.interact.place("add_param", &addParam);
    t.interact.place("abort", &abortCheck);
    t.interact.place("progress", &progress);
    t.utils.place("host_new_handle", &newHandle);
    t.utils.place("host_lock_handle", &lockHandle);
    t.utils.place("host_unlock_handle", &unlockHandle);
    t.utils.place("host_dispose_handle", &disposeHandle);
    t.utils.place("host_get_handle_size", &handleSize);
    t.preRender.place("checkout_layer", &checkoutLayer);
    t.preRender.place("GuidMixInPtr", &guidMixIn);
    t.smartRender.place("checkout_layer_pixels", &checkoutLayerPixels);
    t.smartRender.place("checkin_layer_pixels", &checkinLayerPixels);
    t.smartRender.place("checkout_output", &checkoutOutput);
    t.basic.place("AcquireSuite", &acquireSuite);
    t.basic.place("ReleaseSuite", &releaseSuite);
    // Several versions of a suite are on offer, each with a table built from its own record. If
    // the module asks for one version but calls through the layout of another, it reaches a trap
    // or a callback that was meant for a different slot.
    for (const char* version :
         {"kAEGPUtilitySuiteVersion6", "kAEGPPFInterfaceSuiteVersion1", "kAEGPEffectSuiteVersion4",
          "kAEGPEffectSuiteVersion5", "kAEGPStreamSuiteVersion2", "kAEGPStreamSuiteVersion3",
          "kAEGPStreamSuiteVersion4", "kAEGPStreamSuiteVersion5", "kAEGPStreamSuiteVersion6",
          "kAEGPDynamicStreamSuiteVersion2", "kAEGPDynamicStreamSuiteVersion3", "kAEGPDynamicStreamSuiteVersion4",
          "kAEGPLayerSuiteVersion8", "kAEGPLayerSuiteVersion9", "kPFEffectSequenceDataSuiteVersion1"})
        offer(version);
}

// ---------------- commands ----------------

struct Records {
    // Both start zero-filled at the host's size, so a field that is not set reads as 0 or null.
    Block in{F().size("PF_InData")};
    Block out{F().size("PF_OutData")};
};

// Builds in_data and out_data for one command. The values are taken from the host state at this
// moment, so the steps that set the version, the parameters and the sequence data must come first.
Records records(Instance* instance, int frame, bool withSequenceData, int den = 1) {
    Records r;
    Block& in = r.in;
    // This table lies inside in_data by value, while the utilities and the basic suite below are
    // reached through pointers.
    in.putBytes(at("PF_InData.inter"), tables->interact.block().data(), tables->interact.block().size());
    in.put(at("PF_InData.utils"), tables->utils.data());
    in.put(at("PF_InData.effect_ref"), instance ? static_cast<void*>(instance) : static_cast<void*>(&host.moduleRef));
    in.put(at("PF_InData.quality"), int32_t(1));
    in.put(at("PF_InData.version") + at("PF_SpecVersion.major"), int16_t(host.specMajor));
    in.put(at("PF_InData.version") + at("PF_SpecVersion.minor"), int16_t(host.specMinor));
    in.put(at("PF_InData.appl_id"), F().applId(host.premiere ? "PrMr" : "FXTC"));
    // Includes the input layer at position 0, so it is one more than the number of parameters the
    // module added.
    in.put(at("PF_InData.num_params"), int32_t(host.declared.size()));
    // Time counts in units of 1/TIME_SCALE seconds: frame 3 with a step of 100 is time 300.
    in.put(at("PF_InData.current_time"), int32_t(frame * TIME_STEP));
    in.put(at("PF_InData.time_step"), int32_t(TIME_STEP));
    in.put(at("PF_InData.local_time_step"), int32_t(TIME_STEP));
    in.put(at("PF_InData.total_time"), int32_t(10 * TIME_SCALE));
    in.put(at("PF_InData.time_scale"), uint32_t(TIME_SCALE));
    putScale(in, at("PF_InData.downsample_x"), 1, uint32_t(den));
    putScale(in, at("PF_InData.downsample_y"), 1, uint32_t(den));
    putScale(in, at("PF_InData.pixel_aspect_ratio"), 1, 1);
    in.put(at("PF_InData.pica_basicP"), tables->basic.data());
    // Null either for a command without an instance or on request, when the module has to ask the
    // suite for the data.
    void* sequenceData = instance && withSequenceData ? instance->sequenceData : nullptr;
    if (instance) {
        in.put(at("PF_InData.width"), int32_t(WIDTH));
        in.put(at("PF_InData.height"), int32_t(HEIGHT));
        putRect(in, at("PF_InData.extent_hint"), {0, 0, WIDTH, HEIGHT});
        // The sequence data goes into both records, so a module that leaves out_data alone is seen
        // to keep its handle.
        in.put(at("PF_InData.sequence_data"), sequenceData);
        r.out.put(at("PF_OutData.width"), int32_t(WIDTH));
        r.out.put(at("PF_OutData.height"), int32_t(HEIGHT));
    }
    r.out.put(at("PF_OutData.sequence_data"), sequenceData);
    return r;
}

// Sends one command and checks that the module gave back all it borrowed.
int32_t send(const std::string& cmd, Command& c, Records& r, void** params = nullptr, void* output = nullptr,
             void* extra = nullptr) {
    c.name = cmd;
    // Set for the length of the call only. A callback that comes before or after it finds no
    // command and is reported.
    host.command = &c;
    // The name of the command is looked up in the facts, so the number sent is the host's. The
    // return value goes back to the caller, which decides what error to expect.
    const int32_t err = host.entry(K(cmd), r.in.data(), r.out.data(), params, output, extra);
    host.command = nullptr;
    const std::string during = " during " + cmd;
    expect(c.outstanding.empty(), std::to_string(c.outstanding.size()) + " parameter(s) never checked in" + during);
    // A positive count means a suite was not released. Releasing too often cannot give a negative
    // one, because releaseSuite refuses it.
    for (const auto& [key, count] : c.suites)
        expectEq(count, 0, "suite " + key + " acquisitions minus releases" + during);
    expect(c.effects.empty(), "AEGP effect handle(s) never disposed" + during);
    expect(c.streams.empty(), "AEGP stream(s) never disposed" + during);
    expect(c.values.empty(), "AEGP stream value(s) never disposed" + during);
    return err;
}

// params[] for the commands that carry every value.
struct ParamArray {
    // The three vectors belong together: pointers lead into records, and layer records lead into
    // worlds. The object must outlive the send() that uses it.
    std::vector<Block> records;
    std::vector<void*> pointers;
    std::vector<std::unique_ptr<World>> worlds;
    explicit ParamArray(const Format& format) {
        for (std::size_t p = 0; p < host.declared.size(); ++p) {
            std::unique_ptr<World> world;
            records.push_back(paramRecord(int(p), format, &world));
            if (world) worlds.push_back(std::move(world));
        }
        // Addresses are collected only after the last record has been added, so the growth of the
        // vector cannot make them stale.
        for (Block& b : records) pointers.push_back(b.data());
    }
};

// ---------------- the property list ----------------

struct PropertyList {
    std::map<std::string, std::vector<unsigned char>> properties;  // by key, as written (codes reversed)
    // Puts the number together byte by byte, lowest first, so the result does not depend on the
    // machine's byte order: 01 02 00 00 gives 0x0201. A missing key throws through at() and so
    // ends the run.
    uint32_t u32(const std::string& key, std::size_t offset = 0) const {
        const auto& data = properties.at(key);
        if (data.size() < offset + 4) throw std::runtime_error("property " + key + " too short");
        return uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 | uint32_t(data[offset + 2]) << 16 |
               uint32_t(data[offset + 3]) << 24;
    }
};

// Windows' form: u16 version, u32 0, u32 count, then per property vendor,
// key (four-letter codes stored reversed), u32 0, u32 length and the data
// padded to 4 bytes; little-endian numbers.
PropertyList readPropertyList(const std::vector<unsigned char>& bytes) {
    auto u32 = [&](std::size_t at) {
        if (at + 4 > bytes.size()) throw std::runtime_error("the property list ends early");
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    auto code = [&](std::size_t at) {
        // Reads the four bytes backwards: O, L, G, e in the file give the key eGLO.
        return std::string{char(bytes[at + 3]), char(bytes[at + 2]), char(bytes[at + 1]), char(bytes[at])};
    };
    PropertyList list;
    // The count stands at byte 6, after the 2-byte version and the 4-byte zero, and the first
    // property follows at byte 10.
    const uint32_t count = u32(6);
    std::size_t at = 10;
    for (uint32_t i = 0; i < count; ++i) {
        // A property's header takes 16 bytes: the vendor at 0, the key at 4, a zero at 8 and the
        // length at 12.
        const std::string key = code(at + 4);
        const uint32_t length = u32(at + 12);
        at += 16;
        if (at + length > bytes.size()) throw std::runtime_error("property " + key + " runs past the list");
        // The vendor is not kept, so two properties with the same key share one entry and the
        // later one replaces the earlier.
        list.properties[key].assign(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + length));
        // Moves on by the padded length, while only the real bytes were stored: 5 bytes of data
        // take up 8, and 8 take up 8.
        at += (length + 3) / 4 * 4;
    }
    return list;
}

// ---------------- the sessions ----------------

std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A reference that cannot be opened ends the run, since the module could not be judged without
    // it.
    if (!in) throw std::runtime_error("cannot read reference " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void compareBytes(const std::vector<unsigned char>& got, const std::string& path, const std::string& what) {
    const std::vector<unsigned char> want = readFile(path);
    if (got == want) return;
    // The sizes must agree before the search below: this form of std::mismatch takes the second
    // range to be at least as long as the first.
    if (got.size() != want.size()) {
        fail(what + ": " + std::to_string(got.size()) + " bytes, the reference has " + std::to_string(want.size()));
        return;
    }
    // Gives the offset of the first byte that differs. For a frame, dividing it by the row size
    // leads to the row.
    const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
    fail(what + " differs from the reference from byte " + std::to_string(diff.first - got.begin()));
}

// Every frame of the scene shows smoke: a frame left transparent would also
// equal a reference the stand-in failed to draw.
void expectSmoke(const std::vector<unsigned char>& pixels) {
    expect(std::any_of(pixels.begin(), pixels.end(), [](unsigned char b) { return b != 0; }),
           "the frame is fully transparent");
}

struct Session {
    std::string reference;
    // The numbers of the property list, to be compared with what the module says of itself at
    // global set-up.
    uint32_t eglo = 0, egl2 = 0, ever = 0;
    std::string pluginName;
};

void globalSetup(const Session& s) {
    phase = std::string(host.premiere ? "Premiere Pro" : "After Effects") + " global set-up";
    // The counters run on through both sessions, so what counts is the difference from here, not
    // the total.
    const int registrations = host.calls["AEGP_RegisterWithAEGP"];
    Command c;
    Records r = records(nullptr, 0, false);
    expectEq(send("PF_Cmd_GLOBAL_SETUP", c, r), K("PF_Err_NONE"), "error");
    expectEq(Hex{r.out.get<uint32_t>(at("PF_OutData.out_flags"))}, Hex{s.eglo},
             "out_flags against the property list's eGLO");
    expectEq(Hex{r.out.get<uint32_t>(at("PF_OutData.out_flags2"))}, Hex{s.egl2},
             "out_flags2 against the property list's eGL2");
    expectEq(Hex{r.out.get<uint32_t>(at("PF_OutData.my_version"))}, Hex{s.ever},
             "my_version against the property list's eVER");
    if (host.premiere) {
        // The count must not have moved: the second session offers no AEGP suites to register
        // through.
        expectEq(host.calls["AEGP_RegisterWithAEGP"], registrations, "AEGP registrations in Premiere Pro");
    } else {
        expectEq(host.calls["AEGP_RegisterWithAEGP"], registrations + 1, "AEGP registrations");
        expectEq(host.registeredName, s.pluginName, "the name registered with AEGP against the property list's name");
    }
}

void paramsSetup() {
    phase = std::string(host.premiere ? "Premiere Pro" : "After Effects") + " parameter set-up";
    // Each session starts its own list; otherwise the second one would append to the records of
    // the first and all its positions would be wrong.
    host.declared.clear();
    // Position 0, the layer the effect is applied to, is the host's.
    Block input(F().size("PF_ParamDef"));
    input.put(at("PF_ParamDef.param_type"), K("PF_Param_LAYER"));
    host.declared.push_back(input);
    Command c;
    Records r = records(nullptr, 0, false);
    // The records arrive during this call, one through each add_param, and the checks below read
    // them from host.declared.
    expectEq(send("PF_Cmd_PARAMS_SETUP", c, r), K("PF_Err_NONE"), "error");
    // 56 controls in 78 records, groups included, after the input layer.
    expectEq(host.declared.size() - 1, std::size_t(78), "parameter records added");
    expectEq(r.out.get<int32_t>(at("PF_OutData.num_params")), int32_t(host.declared.size()), "num_params");

    const std::set<int32_t> types{K("PF_Param_LAYER"),    K("PF_Param_POINT"),        K("PF_Param_POPUP"),
                                  K("PF_Param_CHECKBOX"), K("PF_Param_FLOAT_SLIDER"), K("PF_Param_ANGLE"),
                                  K("PF_Param_COLOR"),    K("PF_Param_GROUP_START"),  K("PF_Param_GROUP_END")};
    std::set<int32_t> ids;
    const std::size_t u = at("PF_ParamDef.u");
    int starts = 0, ends = 0;
    for (std::size_t p = 1; p < host.declared.size(); ++p) {
        const Block& d = host.declared[p];
        const std::string where = "parameter " + std::to_string(p);
        const int32_t type = d.get<int32_t>(at("PF_ParamDef.param_type"));
        const int32_t id = d.get<int32_t>(at("PF_ParamDef.uu.id"));
        expect(types.count(type) == 1, where + " has type " + std::to_string(type));
        // Tests the sign first, so only a positive id enters the set; insert() then tells whether
        // it is new. A repeated id would make it unclear which parameter is meant.
        expect(id > 0 && ids.insert(id).second, where + " has id " + std::to_string(id) + ", not a new positive one");
        const char* name = reinterpret_cast<const char*>(d.data() + at("PF_ParamDef.name_do_not_use_directly"));
        // Bounded at 32 bytes because the terminator may be missing. A length of 32 means that
        // none was found.
        const std::size_t length = strnlen(name, 32);
        expect(length < 32, where + "'s name is not terminated within its 32 bytes");
        expect(type == K("PF_Param_GROUP_END") || length > 0, where + " has no name");
        if (type == K("PF_Param_GROUP_START")) ++starts;
        if (type == K("PF_Param_GROUP_END")) ++ends;
        if (type == K("PF_Param_FLOAT_SLIDER")) {
            const std::size_t fs = u + at("PF_ParamDefUnion.fs_d");
            const float lo = d.get<float>(fs + at("PF_FloatSliderDef.valid_min"));
            const float hi = d.get<float>(fs + at("PF_FloatSliderDef.valid_max"));
            const float dephault = d.get<float>(fs + at("PF_FloatSliderDef.dephault"));
            // Both limits are allowed, and a NaN default fails because its comparisons are false.
            expect(lo <= dephault && dephault <= hi, where + "'s slider default lies outside its valid range");
            expectEq(d.get<double>(fs + at("PF_FloatSliderDef.value")), double(dephault), where + "'s slider value");
        } else if (type == K("PF_Param_POPUP")) {
            const std::size_t pd = u + at("PF_ParamDefUnion.pd");
            const char* choices = d.get<const char*>(pd + at("PF_PopupDef.u.namesptr"));
            const int16_t count = d.get<int16_t>(pd + at("PF_PopupDef.num_choices"));
            if (expect(choices != nullptr, where + "'s popup has no choices text")) {
                const std::string text = choices;
                // The choices are separated by bars, so "A|B|C" has two bars and three choices.
                expectEq(int(std::count(text.begin(), text.end(), '|')) + 1, int(count), where + "'s popup choices");
            }
            const int16_t dephault = d.get<int16_t>(pd + at("PF_PopupDef.dephault"));
            // Choices count from 1, so 0 is not a valid default.
            expect(dephault >= 1 && dephault <= count, where + "'s popup default is not one of its choices");
        } else if (type == K("PF_Param_CHECKBOX")) {
            const std::size_t bd = u + at("PF_ParamDefUnion.bd");
            expect(d.get<const char*>(bd + at("PF_CheckBoxDef.u.nameptr")) != nullptr,
                   where + "'s checkbox has no label");
        } else if (type == K("PF_Param_POINT")) {
            const std::size_t td = u + at("PF_ParamDefUnion.td");
            for (const char* m : {"PF_PointDef.x_dephault", "PF_PointDef.y_dephault"}) {
                const int32_t v = d.get<int32_t>(td + at(m));
                // A percentage in fixed point: 0 to 6553600 stands for 0 to 100. A default given
                // in pixels or as a plain number above 100 may still fall inside this range, so
                // only the limits are tested.
                expect(v >= 0 && v <= 100 * 65536, where + "'s point default is not a percentage of the layer");
            }
        }
        // Found by id, because positions shift when a parameter is added before them. The rest of
        // the host works with the positions noted here.
        if (id == ID_SOURCE_LAYER) host.sourcePosition = int(p);
        if (id == ID_COLLIDER_LAYER) host.colliderPosition = int(p);
        if (id == ID_QUALITY) host.qualityPosition = int(p);
    }
    expectEq(starts, ends, "group starts against group ends");
    const auto typeAt = [&](int p) {
        // A position that was not found gives the type -1, so the comparison fails with a message
        // and no negative index is used.
        return p > 0 ? host.declared[std::size_t(p)].get<int32_t>(at("PF_ParamDef.param_type")) : -1;
    };
    expectEq(typeAt(host.sourcePosition), K("PF_Param_LAYER"), "type of the source layer parameter");
    expectEq(typeAt(host.colliderPosition), K("PF_Param_LAYER"), "type of the collider parameter");
    expectEq(typeAt(host.qualityPosition), K("PF_Param_POPUP"), "type of the quality parameter");
}

void sequenceSetup(Instance& instance) {
    phase = std::string("sequence set-up of ") + instance.name;
    // Kept to show that the module really took its memory from the host during this command.
    const int created = host.calls["host_new_handle"];
    Command c;
    c.instance = &instance;
    Records r = records(&instance, 0, true);
    expectEq(send("PF_Cmd_SEQUENCE_SETUP", c, r), K("PF_Err_NONE"), "error");
    expect(host.calls["host_new_handle"] > created, "no host_new_handle call");
    // From here on the handle travels with the instance: records() puts it into later commands and
    // getConstSequenceData gives it out.
    instance.sequenceData = r.out.get<void*>(at("PF_OutData.sequence_data"));
    // Looked up first, because operator[] below would otherwise add an empty entry for an unknown
    // handle and then read through its null pointer.
    if (expect(host.handles.count(instance.sequenceData) == 1, "out_data.sequence_data is not a handle the host gave"))
        expectEq(host.handles[instance.sequenceData]->locks, 0, "locks left on the sequence data");
}

void sequenceResetup(Instance& instance) {
    phase = std::string("sequence re-set-up of ") + instance.name;
    // The module is expected to ask for the size, as that is how it can tell whether the stored
    // data still fits.
    const int sized = host.calls["host_get_handle_size"];
    Command c;
    c.instance = &instance;
    Records r = records(&instance, 0, true);
    expectEq(send("PF_Cmd_SEQUENCE_RESETUP", c, r), K("PF_Err_NONE"), "error");
    expect(host.calls["host_get_handle_size"] > sized, "no host_get_handle_size call");
    // Data of the right size has to be kept: the same handle comes back, and it is still alive in
    // the host's map.
    expect(r.out.get<void*>(at("PF_OutData.sequence_data")) == instance.sequenceData,
           "sequence data of the right size replaced");
    expect(host.handles.count(instance.sequenceData) == 1, "sequence data of the right size disposed");
}

void sequenceSetdown(Instance& instance) {
    phase = std::string("sequence set-down of ") + instance.name;
    Command c;
    c.instance = &instance;
    Records r = records(&instance, 0, true);
    expectEq(send("PF_Cmd_SEQUENCE_SETDOWN", c, r), K("PF_Err_NONE"), "error");
    expect(host.handles.count(instance.sequenceData) == 0, "sequence data not disposed");
    // The handle is gone, so the instance must not pass it on to a later command.
    instance.sequenceData = nullptr;
}

void globalSetdown() {
    phase = std::string(host.premiere ? "Premiere Pro" : "After Effects") + " global set-down";
    Command c;
    Records r = records(nullptr, 0, false);
    expectEq(send("PF_Cmd_GLOBAL_SETDOWN", c, r), K("PF_Err_NONE"), "error");
    // Holds only if each instance was set down first, which is why run() ends a session in that
    // order.
    expectEq(host.handles.size(), std::size_t(0), "handles never disposed");
}

void updateParamsUi(Instance& instance, const Session& s) {
    phase = std::string("parameter UI update of ") + instance.name;
    Command c;
    c.instance = &instance;
    Records r = records(&instance, 0, true);
    // Uses the default format, so the layer parameters come as full-size 8-bit worlds.
    ParamArray params(Format{});
    expectEq(send("PF_Cmd_UPDATE_PARAMS_UI", c, r, params.pointers.data()), K("PF_Err_NONE"), "error");
    std::ostringstream got;
    for (const FlagCall& call : c.flags) {
        // One line for each call: position, flag, undoable, set. The reference file has the same
        // form, so a change in the order of the calls shows as a difference too.
        got << call.position << ' ' << call.flag << ' ' << call.undoable << ' ' << call.set << '\n';
        expectEq(call.flag, K("AEGP_DynStreamFlag_HIDDEN"), "dynamic stream flag");
    }
    expect(!c.flags.empty(), "no AEGP_SetDynamicStreamFlag call");
    const std::string text = got.str();
    compareBytes({text.begin(), text.end()}, s.reference + "/flags.txt", "the hidden-flag calls");
}

struct RenderedFrame {
    // The identity stays empty for a pre-render that mixes in nothing.
    std::vector<unsigned char> pixels, identity;
};

// Runs the two commands of one frame: pre-render declares the layers and leaves its data behind,
// smart render gets that data and draws, and then the module's own function frees it. The step
// decides the depth, the resolution and whether in_data carries the sequence data.
RenderedFrame smartFrame(Instance& instance, const Step& step, const std::string& name) {
    phase = name;
    RenderedFrame frame;
    Command pre;
    pre.instance = &instance;
    pre.format = {step.bits, step.den};
    pre.preRender = true;
    Records r = records(&instance, step.frame, !step.noSequenceData, step.den);
    // Taken before the command, so that only the reads of this pre-render count.
    const int suiteReads = host.calls["PF_GetConstSequenceData"];
    Block input(F().size("PF_PreRenderInput"));
    const std::size_t request = at("PF_PreRenderInput.output_request");
    const Rect full{0, 0, scaled(WIDTH, pre.format), scaled(HEIGHT, pre.format)};
    // The request covers the whole frame in reduced pixels, which is the extent checkoutLayer
    // works with as well.
    putRect(input, request + at("PF_RenderRequest.rect"), full);
    input.put(request + at("PF_RenderRequest.channel_mask"), int32_t(0xF));
    input.put(at("PF_PreRenderInput.bitdepth"), int16_t(step.bits));
    Block output(F().size("PF_PreRenderOutput"));
    Block extra(F().size("PF_PreRenderExtra"));
    extra.put(at("PF_PreRenderExtra.input"), static_cast<void*>(input.data()));
    extra.put(at("PF_PreRenderExtra.output"), static_cast<void*>(output.data()));
    extra.put(at("PF_PreRenderExtra.cb"), tables->preRender.data());
    expectEq(send("PF_Cmd_SMART_PRE_RENDER", pre, r, nullptr, nullptr, extra.data()), K("PF_Err_NONE"),
             "pre-render error");
    const int readSequenceData = host.calls["PF_GetConstSequenceData"] - suiteReads;
    expect(readRect(output.data(), at("PF_PreRenderOutput.result_rect")) == full,
           "pre-render result_rect is not the input's");
    // Multisets ignore the order but count repeats: checking out the source twice differs from
    // once, even under the same id.
    const std::multiset<int> checkedOut(pre.layerCheckouts.begin(), pre.layerCheckouts.end());
    expect(checkedOut == std::multiset<int>{0, host.sourcePosition, host.colliderPosition},
           "pre-render checked out other layers than the input, the source and the collider once each");
    void* data = output.get<void*>(at("PF_PreRenderOutput.pre_render_data"));
    using Delete = void (*)(void*);
    // The function pointer is a slot of the output record, so its offset comes from a "func" row
    // and not from a "member" row.
    const auto release = output.get<Delete>(F().slotOffset("PF_PreRenderOutput.delete_pre_render_data_func"));
    expect(data && release, "pre-render left no pre_render_data or no delete_pre_render_data_func");
    frame.identity = pre.identity;
    // Without sequence_data, as on the host's render threads, the instance is
    // known only through the Effect Sequence Data suite.
    if (step.noSequenceData)
        expect(readSequenceData > 0, "pre-render without sequence_data never read it through the suite");

    Command smart;
    smart.instance = &instance;
    smart.format = pre.format;
    smart.smartRender = true;
    // Ids declared in pre-render must be known in the render, or each pixel checkout would be
    // refused.
    smart.declared = pre.declared;
    // The output starts fully transparent, so a module that draws nothing is caught by
    // expectSmoke.
    World out(full.right, full.bottom, step.bits);
    smart.output = &out;
    // New records for the second command, so nothing the module wrote into the first pair can leak
    // into the render.
    Records rs = records(&instance, step.frame, !step.noSequenceData, step.den);
    Block smartInput(F().size("PF_SmartRenderInput"));
    const std::size_t smartRequest = at("PF_SmartRenderInput.output_request");
    putRect(smartInput, smartRequest + at("PF_RenderRequest.rect"), full);
    smartInput.put(smartRequest + at("PF_RenderRequest.channel_mask"), int32_t(0xF));
    smartInput.put(at("PF_SmartRenderInput.bitdepth"), int16_t(step.bits));
    smartInput.put(at("PF_SmartRenderInput.pre_render_data"), data);
    Block smartExtra(F().size("PF_SmartRenderExtra"));
    smartExtra.put(at("PF_SmartRenderExtra.input"), static_cast<void*>(smartInput.data()));
    smartExtra.put(at("PF_SmartRenderExtra.cb"), tables->smartRender.data());
    // Skipped if pre-render left no data. That has been reported already, and the frame then stays
    // empty.
    if (data) {
        expectEq(send("PF_Cmd_SMART_RENDER", smart, rs, nullptr, nullptr, smartExtra.data()), K("PF_Err_NONE"),
                 "smart render error");
        expect(r.in.get<void*>(at("PF_InData.sequence_data")) == rs.out.get<void*>(at("PF_OutData.sequence_data")),
               "the render replaced the sequence data");
        // Each id that was asked for needs at least one check-in. Id 0 is excused from this test.
        for (int32_t id : smart.pixelCheckouts)
            expect(id == 0 || std::count(smart.pixelCheckins.begin(), smart.pixelCheckins.end(), id) > 0,
                   "layer pixels of checkout id " + std::to_string(id) + " never checked in");
        expect(smart.pixelCheckouts.size() >= 3, "the source's and the collider's pixels not checked out");
    }
    // Comes after the render, which still uses the data, and outside any command, so a callback
    // made from the delete function would be reported.
    if (release && data) release(data);
    frame.pixels = out.pixels;
    return frame;
}

// The direct way of drawing: the parameters and the output world are passed as arguments, and
// there is no pre-render and no identity.
std::vector<unsigned char> premiereFrame(Instance& instance, const Step& step, const std::string& name) {
    phase = name;
    const Format format{step.bits, step.den};
    World out(scaled(WIDTH, format), scaled(HEIGHT, format), step.bits);
    // Parameters and output are made once and shared by the three commands, so the pixels drawn by
    // the render are still there after the set-down.
    ParamArray params(format);
    for (const char* cmd : {"PF_Cmd_FRAME_SETUP", "PF_Cmd_RENDER", "PF_Cmd_FRAME_SETDOWN"}) {
        // Each of the three commands has its own ledger, so nothing may stay borrowed from one to
        // the next.
        Command c;
        c.instance = &instance;
        c.format = format;
        Records r = records(&instance, step.frame, true, step.den);
        expectEq(send(cmd, c, r, params.pointers.data(), out.record.data()), K("PF_Err_NONE"), cmd);
    }
    return out.pixels;
}

void run(const std::string& modulePath, const std::string& reference) {
    // Declared before the module and therefore destroyed after it: the tables are still there
    // while the module is unloaded.
    Tables allTables;
    tables = &allTables;
    buildTables(allTables);

    phase = "loading";
    RawModule module(modulePath);
    host.entry = reinterpret_cast<Entry>(module.entry());
    const PropertyList pipl = readPropertyList(module.propertyList());
    Session s;
    s.reference = reference;
    s.eglo = pipl.u32("eGLO");
    s.egl2 = pipl.u32("eGL2");
    s.ever = pipl.u32("eVER");
    const uint32_t spec = pipl.u32("eSVR");
    // The low half is the major number and the high half the minor one: 0x00020001 gives major 1
    // and minor 2. records() puts them into every in_data.
    host.specMajor = uint16_t(spec & 0xFFFF);
    host.specMinor = uint16_t(spec >> 16);
    const auto& name = pipl.properties.at("name");
    // The name starts with a length byte: 3, a, b, c, 0 gives "abc". The minimum keeps a length
    // byte that is too large from reading past the data.
    s.pluginName = name.empty() ? ""
                                : std::string(name.begin() + 1,
                                              name.begin() + 1 + std::min<std::size_t>(name[0], name.size() - 1));

    const std::vector<Step> steps = hostabi::steps();
    // Needed after the loop, when the same frame of two instances is compared. A later step with
    // the same instance and frame replaces the earlier entry.
    std::map<std::pair<char, int>, std::vector<unsigned char>> identities;  // by instance and frame
    {
        host.premiere = false;
        globalSetup(s);
        paramsSetup();
        // These live until the end of the block, past their set-down, since their addresses serve
        // as the effect_ref.
        Instance a{'A'}, b{'B'};
        sequenceSetup(a);
        sequenceResetup(a);
        sequenceSetup(b);
        phase = "sequence data";
        // Handles are tested for being live before the bytes behind them are compared. Equal bytes
        // would leave the module no means to tell the two instances apart by their data.
        expect(a.sequenceData != b.sequenceData && host.handles.count(a.sequenceData) &&
                   host.handles.count(b.sequenceData) &&
                   host.handles[a.sequenceData]->bytes != host.handles[b.sequenceData]->bytes,
               "two instances share their sequence data bytes");
        updateParamsUi(a, s);
        // The index runs over all steps, those of the other session included, because it is part
        // of the step's name and thereby of the reference file's name.
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            if (step.instance == 'P') continue;
            const std::string stepName = hostabi::stepName(step, i);
            const RenderedFrame frame = smartFrame(step.instance == 'A' ? a : b, step, stepName);
            expectSmoke(frame.pixels);
            compareBytes(frame.pixels, reference + "/" + stepName + ".raw", "the frame");
            compareBytes(frame.identity, reference + "/" + stepName + ".id", "the cache identity");
            identities[{step.instance, step.frame}] = frame.identity;
        }
        phase = "cache identities";
        // B's frame 1 rendered without sequence_data in in_data.
        expect(identities[{'A', 1}] != identities[{'B', 1}], "two instances give frame 1 the same cache identity");
        // Instances go before the module-level set-down, which expects that no handle is left.
        sequenceSetdown(b);
        sequenceSetdown(a);
        globalSetdown();
    }
    {
        // The same loaded module now starts again from global set-up, so state it kept from the
        // first session would show here.
        host.premiere = true;
        globalSetup(s);
        paramsSetup();
        Instance p{'P'};
        sequenceSetup(p);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            // The counterpart of the test in the first loop: each step is rendered in exactly one
            // of the two sessions.
            if (step.instance != 'P') continue;
            const std::string stepName = hostabi::stepName(step, i);
            const std::vector<unsigned char> pixels = premiereFrame(p, step, stepName);
            expectSmoke(pixels);
            compareBytes(pixels, reference + "/" + stepName + ".raw", "the frame");
        }
        sequenceSetdown(p);
        globalSetdown();
    }
}

}  // namespace
}  // namespace hostabi

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MODULE REFERENCE_FOLDER\n", argv[0]);
        // Wrong usage has a status of its own, apart from the 1 for failed checks.
        return 2;
    }
    try {
        hostabi::run(argv[1], argv[2]);
    } catch (const std::exception& e) {
        // An exception ends the run at once. The phase tells what was going on, and checks that
        // failed earlier have already printed their own lines.
        std::fprintf(stderr, "FAIL %s: %s\n", hostabi::phase.c_str(), e.what());
        return 1;
    }
    // Reached when the run went to its end. The single failures are on stderr already, so only
    // their number is added.
    if (!hostabi::failures.empty()) {
        std::fprintf(stderr, "%zu check(s) failed\n", hostabi::failures.size());
        return 1;
    }
    std::printf("every check holds\n");
    return 0;
}
