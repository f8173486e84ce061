// The automation layer's values: GUID text, BSTR, SAFEARRAY, VARIANT and the conversion
// code page. Leaks and overruns show up under AddressSanitizer.
#include <cstring>

#include <gtest/gtest.h>

#include "automation/ansi_code_page.h"
#include "automation/bstr.h"
#include "automation/guid.h"
#include "automation/safearray.h"
#include "automation/variant.h"
#include "platform/text_codec.h"

namespace {

using namespace kv::com;

// GuidToString writes uppercase hex in braces, while GuidFromString also accepts lowercase and
// gives an empty optional for anything malformed.
TEST(Guid, TextFormRoundTripsAndRejectsMalformedText) {
  const GUID g{0xDB05EF5D, 0xCDE3, 0x452C, {0xAC, 0x18, 0x9B, 0xFD, 0x1C, 0x76, 0x5E, 0x77}};
  EXPECT_EQ(GuidToString(g), "{DB05EF5D-CDE3-452C-AC18-9BFD1C765E77}");
  EXPECT_EQ(GuidFromString("{db05ef5d-cde3-452c-ac18-9bfd1c765e77}"), g);
  // Each rejected text breaks the braced form in exactly one way: empty, no braces, one digit
  // short, a non-hex digit, a wrong separator, or a trailing character.
  for (const char* bad : {"", "DB05EF5D-CDE3-452C-AC18-9BFD1C765E77", "{DB05EF5D-CDE3-452C-AC18-9BFD1C765E7}",
                          "{DB05EF5D-CDE3-452C-AC18-9BFD1C765E7G}", "{DB05EF5DXCDE3-452C-AC18-9BFD1C765E77}",
                          "{DB05EF5D-CDE3-452C-AC18-9BFD1C765E77}x"}) {
    EXPECT_FALSE(GuidFromString(bad).has_value()) << bad;
  }
}

TEST(Bstr, KeepsItsLengthEmbeddedZerosAndTerminator) {
  const char16_t text[] = u"ab\0cd";
  // The embedded zero is counted, so the length is 5 units (10 bytes), and one more zero unit
  // follows at index 5 past the length.
  BStr s = BStr::Adopt(SysAllocStringLen(text, 5));
  ASSERT_NE(s.Get(), nullptr);
  EXPECT_EQ(SysStringLen(s.Get()), 5u);
  EXPECT_EQ(SysStringByteLen(s.Get()), 10u);
  EXPECT_EQ(s.Get()[5], u'\0');
  EXPECT_EQ(std::memcmp(s.Get(), text, 10), 0);

  BStr copied = BStr::Adopt(SysAllocString(u"KV520"));
  EXPECT_TRUE(copied.View() == u"KV520");
  // A null source yields a null BSTR, and a null BSTR has length 0 and must be accepted by
  // SysFreeString.
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  // A null source with a length allocates that many units, all zero.
  BStr zeros = BStr::Adopt(SysAllocStringLen(nullptr, 3));
  EXPECT_TRUE(zeros.View() == std::u16string_view(u"\0\0\0", 3));
  SysFreeString(nullptr);
  // A length whose byte count does not fit the prefix is refused.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
}

TEST(SafeArray, DescribesItsDimensionsAndElements) {
  // Each bound is {element count, lower bound}: 3 elements from 1 and 4 from -2, so 12 elements in
  // all, and dimension 2 runs from -2 to -2+4-1 = 1.
  const SAFEARRAYBOUND bounds[] = {{3, 1}, {4, -2}};
  SafeArrayHolder a(SafeArrayCreate(VT_UI1, 2, bounds));
  ASSERT_NE(a.Get(), nullptr);
  EXPECT_EQ(SafeArrayGetDim(a.Get()), 2u);
  EXPECT_EQ(SafeArrayGetElemsize(a.Get()), 1u);
  EXPECT_EQ(CountSafeArrayElements(a.Get()), 12u);
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(a.Get(), &vt), S_OK);
  EXPECT_EQ(vt, VT_UI1);
  LONG lower = 0, upper = 0;
  EXPECT_EQ(SafeArrayGetLBound(a.Get(), 2, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a.Get(), 2, &upper), S_OK);
  EXPECT_EQ(lower, -2);
  EXPECT_EQ(upper, 1);
  EXPECT_EQ(SafeArrayGetLBound(a.Get(), 3, &lower), DISP_E_BADINDEX);
  // Dimensions are numbered from 1, so both 0 and 3 are out of range for a two-dimensional array.
  EXPECT_EQ(SafeArrayGetLBound(a.Get(), 0, &lower), DISP_E_BADINDEX);

  void* data = nullptr;
  // AccessData locks the array, so Destroy is refused until UnaccessData releases it; a further
  // Unlock on an unlocked array gives E_UNEXPECTED.
  ASSERT_EQ(SafeArrayAccessData(a.Get(), &data), S_OK);
  std::memset(data, 0xAB, 12);  // the whole data is there (ASan would object otherwise)
  EXPECT_EQ(SafeArrayDestroy(a.Get()), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(a.Get()), S_OK);
  EXPECT_EQ(SafeArrayUnlock(a.Get()), E_UNEXPECTED);
}

TEST(SafeArray, RefusesWhatItCannotHold) {
  EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 4), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_DISPATCH, 0, 4), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_UI1, 0, nullptr), nullptr);
  // 0x10000 × 0x10000 is 2^32 elements, more than the count can hold; the VT_VARIANT vector fails
  // the same way once its element size is multiplied in.
  const SAFEARRAYBOUND huge[] = {{0x10000, 0}, {0x10000, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_UI1, 2, huge), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_VARIANT, 0, 0x7FFFFFFF), nullptr);
  SafeArrayHolder empty(SafeArrayCreateVector(VT_UI1, 0, 0));
  ASSERT_NE(empty.Get(), nullptr);
  EXPECT_EQ(CountSafeArrayElements(empty.Get()), 0u);
  // A zero-length vector counts 0 elements, whereas a null array has no count at all.
  EXPECT_FALSE(CountSafeArrayElements(nullptr).has_value());
}

TEST(SafeArray, DestroyFreesStringsAndVariantsItHolds) {
  SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 0, 2);
  ASSERT_NE(strings, nullptr);
  static_cast<BSTR*>(strings->pvData)[0] = SysAllocString(u"one");
  static_cast<BSTR*>(strings->pvData)[1] = SysAllocString(u"two");
  SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  ASSERT_NE(variants, nullptr);
  auto* v = static_cast<VARIANT*>(variants->pvData);
  // New VARIANT elements start as VT_EMPTY, so destroying the array only has to free the one
  // nested array of BSTRs.
  EXPECT_EQ(v[1].vt, VT_EMPTY);
  v[0].vt = VT_ARRAY | VT_BSTR;
  v[0].parray = strings;
  EXPECT_EQ(SafeArrayDestroy(variants), S_OK);  // LeakSanitizer checks the rest
}

TEST(Variant, ClearFreesWhatItOwnsButNotWhatItReferences) {
  VariantHolder s;
  s->vt = VT_BSTR;
  s->bstrVal = SysAllocString(u"owned");
  EXPECT_EQ(VariantClear(s.Get()), S_OK);
  EXPECT_EQ(s->vt, VT_EMPTY);

  BStr referenced(u"not owned");
  BSTR raw = referenced.Get();
  VARIANT ref;
  VariantInit(&ref);
  // A VT_BYREF variant only points at the BSTR, so clearing it must leave the referenced string
  // intact.
  ref.vt = VT_BYREF | VT_BSTR;
  ref.pbstrVal = &raw;
  EXPECT_EQ(VariantClear(&ref), S_OK);
  EXPECT_TRUE(referenced.View() == u"not owned");

  VariantHolder locked;
  locked->vt = VT_ARRAY | VT_UI1;
  locked->parray = SafeArrayCreateVector(VT_UI1, 0, 4);
  ASSERT_EQ(SafeArrayLock(locked->parray), S_OK);
  // A locked array makes VariantClear fail and leave vt as it was, so the holder still owns the
  // array and frees it after the unlock below.
  EXPECT_EQ(VariantClear(locked.Get()), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(locked->vt, VT_ARRAY | VT_UI1);
  EXPECT_EQ(SafeArrayUnlock(locked->parray), S_OK);
}

TEST(AnsiCodePage, ConvertsBetweenUtf16AndGbk) {
  const std::string gbk = *kv::platform::Utf8ToGbk("卡已经被打开");
  BStr wide = BStr::Adopt(AnsiToOle(gbk));
  EXPECT_TRUE(wide.View() == u"卡已经被打开");
  EXPECT_EQ(OleToAnsi(wide.View()), gbk);
  // ASCII text passes through unchanged.
  EXPECT_EQ(OleToAnsi(u"3F01"), "3F01");
  // What GBK lacks becomes '?': a character outside the BMP, a lone surrogate.
  EXPECT_EQ(OleToAnsi(u"a\U0001F600b"), "a?b");
  const char16_t lone[] = {u'a', 0xD800, u'b'};
  EXPECT_EQ(OleToAnsi(std::u16string_view(lone, 3)), "a?b");
  // Bytes that are not GBK become U+FFFD.
  BStr bad = BStr::Adopt(AnsiToOle("a\xFF"));
  EXPECT_TRUE(bad.View() == u"a\uFFFD") << SysStringLen(bad.Get());
  // Empty input still gives a non-null BSTR of length 0, unlike SysAllocString(nullptr).
  BStr empty = BStr::Adopt(AnsiToOle(""));
  ASSERT_NE(empty.Get(), nullptr);
  EXPECT_EQ(SysStringLen(empty.Get()), 0u);
}

}  // namespace
