#pragma once
// Small things several render tests share: the effect's declared controls,
// and two layer images, a round blob and a bar.

#include <filesystem>

#include "render/params/declared_controls.h"

namespace zarnet::test {

// The controls the effect module declares at params set-up.
ParamTable declaredTable();

// blob.png (16 x 12, an orange disc of radius 5) and bar.png (20 x 6, white)
// in dir.
void writeBlobAndBar(const std::filesystem::path& dir);

}  // namespace zarnet::test
