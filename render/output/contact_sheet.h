#pragma once
// contact_sheet.png: every rendered frame, shrunk, in a grid read row by
// row, each over a checkerboard so transparent smoke shows as it is, and
// labelled in its top-left corner with its frame number.

#include <cstddef>
#include <cstdint>

#include "render/output/frame_image.h"

namespace zarnet {

// Largest cell of the grid; frames shrink to fit, keeping their aspect.
inline constexpr int32_t THUMB_MAX_WIDTH = 320;
inline constexpr int32_t THUMB_MAX_HEIGHT = 240;
// Widest sheet: past it the cells shrink further (a long render's many columns).
inline constexpr int32_t SHEET_MAX_WIDTH = 1920;

// Drawn as the frames arrive: it holds the sheet, never the frames, so a
// long render's sheet takes no more memory than the image it becomes.
struct ContactSheet {
    std::size_t planned = 0;  // frames the sheet will hold: sets the grid
    std::size_t added = 0;
    int32_t thumbWidth = 0;   // set by the first frame added
    int32_t thumbHeight = 0;
    int32_t cellWidth = 0;    // the thumb, shrunk again when the grid is too wide
    int32_t cellHeight = 0;
    FrameImage image{};       // opaque 8-bit, made with the first frame
};

// Draws the frame into the next cell: shrunk (area average of the
// premultiplied pixels) over the checkerboard, with its number. Every frame
// of one sheet has the first frame's size; at most `planned` frames.
void addToContactSheet(ContactSheet& sheet, const FrameImage& frame, int64_t frameNumber);
// Opaque 8-bit image of the grid, at most SHEET_MAX_WIDTH wide.
FrameImage composeContactSheet(const ContactSheet& sheet);
// Bytes of pixels the sheet holds: every cell's thumbnail lives in its one
// image, so this stays that image's size however many frames were added.
std::size_t contactSheetBytes(const ContactSheet& sheet);

}  // namespace zarnet
