// The name table: processor names by vendor code, family and model, for processors
// without a brand string.
#include "sysprobe/cpu_info.h"

namespace kv::sysprobe {
namespace {

// One table row: a model number and the name shown for it.
struct ModelName {
  uint32_t model;
  const char* name;
};

// Scans the table in order and returns the first row whose model matches, else the fallback text.
// N comes from the array, so the tables carry no count.
template <std::size_t N>
const char* ByModel(const ModelName (&names)[N], uint32_t model, const char* otherwise) {
  for (const auto& entry : names)
    if (entry.model == model) return entry.name;
  return otherwise;
}

// Only families 4, 5 and 6 have tables. A family outside them yields "Unknown AMD family" whatever
// the model.
const char* AmdName(uint32_t family, uint32_t model, bool multiprocessor) {
  switch (family) {
    case 4: {
      static const ModelName k[] = {{3, "80486DX2"}, {7, "80486DX2 WriteBack"}, {8, "80486DX4"},
                                    {9, "80486DX4 WriteBack"}, {14, "5x86"}, {15, "5x86WB"}};
      return ByModel(k, model, "Unknown 80486 family");
    }
    case 5: {
      static const ModelName k[] = {{0, "SSA5 (PR75, PR90, PR100)"}, {1, "5k86 (PR120, PR133)"},
                                    {2, "5k86 (PR166)"}, {3, "5k86 (PR200)"}, {6, "K6 (0.30 )"},
                                    {7, "K6 (0.25 )"}, {8, "K6-2"}, {9, "K6-III"},
                                    {13, "K6-2+ or K6-III+ (0.18 )"}};
      return ByModel(k, model, "Unknown 80586 family");
    }
    case 6: {
      // Model 8 is the only row that depends on multiprocessor, which CCpuInfo reads from extended
      // leaf 0x80000001.
      if (model == 8)
        return multiprocessor ? "Athlon(TM) MP (Thoroughbred core)" : "Athlon(TM) XP (Thoroughbred core)";
      static const ModelName k[] = {{1, "Athlon(TM) (0.25 )"}, {2, "Athlon(TM) (0.18 )"},
                                    {3, "Duron(TM) (SF core)"}, {4, "Athlon(TM) (Thunderbird core)"},
                                    {6, "Athlon(TM) (Palomino core)"}, {7, "Duron(TM) (Morgan core)"}};
      return ByModel(k, model, "Unknown K7 family");
    }
    default:
      return "Unknown AMD family";
  }
}

// extendedFamily is consulted only for family 15. Families 3 and 7 have one name each, regardless
// of model.
const char* IntelName(uint32_t family, uint32_t model, uint32_t extendedFamily) {
  switch (family) {
    case 3:
      return "Newer i80386 family";
    case 4: {
      static const ModelName k[] = {{0, "i80486DX-25/33"}, {1, "i80486DX-50"}, {2, "i80486SX"},
                                    {3, "i80486DX2"},      {4, "i80486SL"},    {5, "i80486SX2"},
                                    {7, "i80486DX2 WriteBack"}, {8, "i80486DX4"}, {9, "i80486DX4 WriteBack"}};
      return ByModel(k, model, "Unknown 80486 family");
    }
    case 5: {
      // Models 2 and 7 share the name "P54C", and model order in a table does not matter to
      // ByModel.
      static const ModelName k[] = {{0, "P5 A-Step"}, {1, "P5"}, {2, "P54C"}, {7, "P54C"},
                                    {3, "P24T OverDrive"}, {4, "P55C"}, {8, "P55C (0.25)"}};
      return ByModel(k, model, "Unknown Pentium(R) family");
    }
    case 6: {
      static const ModelName k[] = {
          {0, "P6 A-Step"},
          {1, "P6"},
          {3, "Pentium(R)(II (0.28)"},
          {5, "Pentium(R) II (0.25)"},
          {6, "Pentium(R) II With On-Die L2 Cache"},
          {7, "Pentium(R) III (0.25)"},
          {8, "Pentium(R) III (0.18 ) With 256 KB On-Die L2 Cache "},
          {10, "Pentium(R) III (0.18) With 1 Or 2 MB On-Die L2 Cache "},
          {11, "Pentium(R) III (0.13) With 256 Or 512 KB On-Die L2 Cache "}};
      return ByModel(k, model, "Unknown P6 family");
    }
    case 7:
      return "Intel Merced (IA-64)";
    case 15: {
      // With family 15, extended family 0 and model 2, the table gives the (0.13) entry. Extended
      // family 1 gives the IA-64 name, and extended family 2 gives "Unknown Pentium 4 family" for
      // any model.
      if (extendedFamily == 1) return "Intel McKinley (IA-64)";
      // An extended family other than 0 and 1 is named as the Pentium 4 line it extends.
      static const ModelName k[] = {{0, "Pentium(R)( IV (0.18 )"}, {1, "Pentium(R) IV (0.18 )"},
                                    {2, "Pentium(R) IV (0.13 )"}};
      return extendedFamily == 0 ? ByModel(k, model, "Unknown Pentium 4 family") : "Unknown Pentium 4 family";
    }
    default:
      return "Unknown Intel family";
  }
}

// Covers families 4, 5 and 6, each through its own small table with a family-specific fallback.
const char* CyrixName(uint32_t family, uint32_t model) {
  switch (family) {
    case 4: {
      static const ModelName k[] = {{4, "MediaGX GX, GXm"}, {9, "5x86"}};
      return ByModel(k, model, "Unknown Cx5x86 family");
    }
    case 5: {
      static const ModelName k[] = {{2, "Cx6x86"}, {4, "MediaGX GXm"}};
      return ByModel(k, model, "Unknown Cx6x86 family");
    }
    case 6: {
      static const ModelName k[] = {{0, "6x86MX"}, {5, "Cyrix M2 Core"}, {6, "WinChip C5A Core"},
                                    {7, "WinChip C5B\\C5C Core"}, {8, "WinChip C5C-T Core"}};
      return ByModel(k, model, "Unknown 6x86MX\\Cyrix III family");
    }
    default:
      return "Unknown Cyrix family";
  }
}

}  // namespace

// CCpuInfo uses this when there is no brand string, and with kVendorUnknown when there is no
// CPUID. Every result is a string literal, so the pointer stays valid for the whole program.
const char* FamilyNameOf(uint32_t vendorCode, uint32_t family, uint32_t model, uint32_t extendedFamily,
                         bool multiprocessor) {
  switch (vendorCode) {
    case kVendorAmd:
      return AmdName(family, model, multiprocessor);
    case kVendorIntel:
      return IntelName(family, model, extendedFamily);
    case kVendorNsc:
      // NSC gets one name whatever its family and model.
      return "Cx486SLC \\ DLC \\ Cx486S A-Step";
    case kVendorUmc:
      // UMC is named only for family 4 with model 1 or 2.
      if (family == 4 && model == 1) return "U5D";
      if (family == 4 && model == 2) return "U5S";
      return "Unknown UMC family";
    case kVendorCyrix:
      return CyrixName(family, model);
    case kVendorNexGen:
      return family == 5 && model == 0 ? "Nx586 or Nx586FPU" : "Unknown NexGen family";
    case kVendorCentaur:
      if (family == 5 && model == 4) return "C6";
      if (family == 5 && model == 8) return "C2";
      if (family == 5 && model == 9) return "C3";
      if (family == 6 && model == 6) return "VIA Cyrix III - Samuel";
      return "Unknown IDT\\Centaur family";
    case kVendorRise:
      if (family == 5 && model == 0) return "mP6 (0.25 )";
      if (family == 5 && model == 2) return "mP6 (0.18 )";
      return "Unknown Rise family";
    case kVendorTransmeta:
      // A family other than 5 and a family-5 model other than 4 get different unknown texts.
      if (family != 5) return "Unknown Transmeta family";
      return model == 4 ? "Crusoe TM3x00 and TM5x00" : "Unknown Crusoe family";
    // kVendorUnknown and any code without a case end here.
    default:
      return "Unknown family";
  }
}

}  // namespace kv::sysprobe
