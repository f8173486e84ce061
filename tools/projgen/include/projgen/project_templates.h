// The texts a generated project is made of and the memory models it can be built for.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kv::projgen {

// The IDE's project file before its placeholders are filled (GenerateProject fills
// FOR_REPLACE:PRJ_NAME, :SIM_FILE_NAME, :LIB_NAME, :MEMORY_MODEL and :HEX2BIN_NAME).
extern const std::string_view kProjectTemplate;
// The starter C file of every project, written unchanged.
extern const std::string_view kStarterCFile;

// One entry of the model combo: its text, the value of the project's "MODEL5=" option
// and the SDK library of that model in the kit's library folder.
struct MemoryModel {
  std::string_view comboText;
  std::string_view optionValue;
  std::string_view libraryFile;
};
// Index 0 small, 1 compact, 2 large.
extern const std::array<MemoryModel, 3> kMemoryModels;

// What the projects name as debugger and flash driver (below the tool chain's BIN folder)
// and as the program run after each build; the set-up places both files under these names.
inline constexpr std::string_view kDriverFileName = "Benchcore.dll";
inline constexpr std::string_view kConverterFileName = "hexflat.exe";
inline constexpr std::string_view kSdkHeaderFileName = "KV520.h";

// The project template with its placeholders filled for `name` and model `model` (0-2).
std::string FillProjectTemplate(std::string_view name, int model);

}  // namespace kv::projgen
