#pragma once
// A fresh folder of the test's own, removed with everything in it when the
// test ends. Its name carries the test's name and a random part, since tests
// run in parallel and from several work trees at once.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace zarnet::standin::test {

class TempFolder {
public:
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "zarnet_standin";
        if (info != nullptr) name += std::string("_") + info->test_suite_name() + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        std::random_device random;
        for (;;) {
            path_ = std::filesystem::path(::testing::TempDir()) / (name + "_" + std::to_string(random()));
            if (std::filesystem::create_directories(path_)) break;  // false: taken, draw again
        }
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace zarnet::standin::test
