#pragma once
// contact_sheet.png: every rendered frame, shrunk, in a grid read row by
// row, each over a checkerboard so transparent smoke shows as it is, and
// labelled in its top-left corner with its frame number.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/frame_image.h"

namespace zarnet {

// Largest cell of the grid; frames shrink to fit, keeping their aspect.
inline constexpr int32_t THUMB_MAX_WIDTH = 320;
inline constexpr int32_t THUMB_MAX_HEIGHT = 240;
// Widest sheet: past it the cells shrink further (a long render's many columns).
inline constexpr int32_t SHEET_MAX_WIDTH = 1920;

struct ContactSheet {
    int32_t thumbWidth = 0;          // set by the first frame added
    int32_t thumbHeight = 0;
    std::vector<FrameImage> thumbs;  // in the order added
    std::vector<int64_t> frames;     // the frame number of each thumb
};

// Keeps a shrunk copy (area average of the premultiplied pixels) and the
// frame's number; every frame of one sheet has the first frame's size.
void addToContactSheet(ContactSheet& sheet, const FrameImage& frame, int64_t frameNumber);
// Opaque 8-bit image of the grid, at most SHEET_MAX_WIDTH wide.
FrameImage composeContactSheet(const ContactSheet& sheet);

}  // namespace zarnet
