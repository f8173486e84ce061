// The KV520 class through IDispatch::Invoke by name, as scripting clients call it:
// argument conversion, out-parameters, results and the dispatcher's own refusals.
#include <cstring>

#include "comshim_client.h"

namespace comshim_test {
namespace {

const HRESULT kInvalidParameter = static_cast<HRESULT>(KV_E_INVALID_PARAMETER);
const HRESULT kInvalidContext = static_cast<HRESULT>(KV_E_INVALID_CONTEXT);

class InvokeTest : public ComshimTest {
 protected:
  void SetUp() override {
    ComshimTest::SetUp();
    object_ = NewObject();
    ASSERT_TRUE(object_);
  }
  void TearDown() override {
    object_.Reset();
    ComshimTest::TearDown();
  }
  IDispatch* Dispatch() { return object_.Get(); }

  // FormatErrorMessage through Invoke with `code` as the only argument.
  std::string FormatThroughInvoke(VARIANT code, HRESULT expected = S_OK) {
    VariantHolder result;
    UINT argErr = 99;
    EXPECT_EQ(InvokeByName(Dispatch(), u"FormatErrorMessage", DISPATCH_METHOD, {code}, result.Get(), &argErr), expected);
    if (expected != S_OK) {
      EXPECT_EQ(argErr, 0u);
      EXPECT_EQ(result->vt, VT_EMPTY);
      return {};
    }
    EXPECT_EQ(result->vt, VT_BSTR);
    return result->vt == VT_BSTR ? Utf8Of(result->bstrVal) : std::string();
  }

  ComPtr<IKV520> object_;
};

TEST_F(InvokeTest, OffersItsInterfaceTypeInformation) {
  UINT count = 0;
  EXPECT_EQ(Dispatch()->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ComPtr<ITypeInfo> info;
  EXPECT_EQ(Dispatch()->GetTypeInfo(1, 0, info.Put()), DISP_E_BADINDEX);
  ASSERT_EQ(Dispatch()->GetTypeInfo(0, 0, info.Put()), S_OK);
  const TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, IID_IKV520);
}

TEST_F(InvokeTest, NumbersArriveFromEveryIntegerTypeAndByReference) {
  const std::string opened = "卡已经被打开";  // the text of 0xF0000011
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UI4;
  v.ulVal = 0xF0000011;
  EXPECT_EQ(FormatThroughInvoke(v), opened);
  EXPECT_EQ(FormatThroughInvoke(LongArg(static_cast<LONG>(0xF0000011))), opened);
  v.vt = VT_R8;
  v.dblVal = 4026531857.0;  // what a script makes of 0xF0000011
  EXPECT_EQ(FormatThroughInvoke(v), opened);
  // Small numbers arrive as they are; they are no library code, so their text is the
  // unknown-error text, not that of their low byte.
  v.vt = VT_I2;
  v.iVal = 2;
  EXPECT_EQ(FormatThroughInvoke(v), "未知错误");
  v.vt = VT_UI1;
  v.bVal = 0;
  EXPECT_EQ(FormatThroughInvoke(v), "操作成功");

  VARIANT target = LongArg(static_cast<LONG>(0xF0000C07));
  EXPECT_EQ(FormatThroughInvoke(VariantRef(&target)), "密码错误,剩余次数7");
  LONG number = static_cast<LONG>(0xF0000010);
  EXPECT_EQ(FormatThroughInvoke(LongRef(&number)), "未找到指定的文件");

  // What is not a whole 32-bit number is refused, naming the argument.
  v.vt = VT_R8;
  v.dblVal = 1.5;
  FormatThroughInvoke(v, DISP_E_TYPEMISMATCH);
  v.dblVal = 4294967296.0;
  FormatThroughInvoke(v, DISP_E_OVERFLOW);
  BStr text(u"17");
  VARIANT s;
  VariantInit(&s);
  s.vt = VT_BSTR;
  s.bstrVal = text.Get();
  FormatThroughInvoke(s, DISP_E_TYPEMISMATCH);
  VARIANT empty;
  VariantInit(&empty);
  FormatThroughInvoke(empty, DISP_E_TYPEMISMATCH);
}

TEST_F(InvokeTest, ResultsAreOptionalAndNothingLeaks) {
  EXPECT_EQ(InvokeByName(Dispatch(), u"FormatErrorMessage", DISPATCH_METHOD, {LongArg(0)}), S_OK);
  EXPECT_EQ(InvokeByName(Dispatch(), u"Atr", DISPATCH_PROPERTYGET, {}), S_OK);
}

TEST_F(InvokeTest, PropertiesAreReadOnly) {
  for (const char16_t* name : {u"Version", u"Customer", u"AtrLen"}) {
    VariantHolder result;
    EXPECT_EQ(InvokeByName(Dispatch(), name, DISPATCH_PROPERTYGET, {}, result.Get()), S_OK);
    EXPECT_EQ(result->vt, VT_UI4);
    EXPECT_EQ(result->ulVal, 0u);
    // Scripting hosts ask for a property as method or property.
    EXPECT_EQ(InvokeByName(Dispatch(), name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, result.Get()), S_OK);
    EXPECT_EQ(InvokeByName(Dispatch(), name, DISPATCH_PROPERTYPUT, {LongArg(1)}), DISP_E_MEMBERNOTFOUND);
  }
  VariantHolder id;
  ASSERT_EQ(InvokeByName(Dispatch(), u"ID", DISPATCH_PROPERTYGET, {}, id.Get()), S_OK);
  ASSERT_EQ(id->vt, VT_ARRAY | VT_I1);
  EXPECT_EQ(CountSafeArrayElements(id->parray), 8u);
  // A method is not a property.
  EXPECT_EQ(InvokeByName(Dispatch(), u"Close", DISPATCH_PROPERTYGET, {}), DISP_E_MEMBERNOTFOUND);
}

TEST_F(InvokeTest, DispatcherRefusesCallsThatDoNotFitTheMember) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(Dispatch()->Invoke(20, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Dispatch()->Invoke(0, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Dispatch()->Invoke(DISPID_KV520_Close, IID_IKV520, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
  EXPECT_EQ(InvokeByName(Dispatch(), u"Open", DISPATCH_METHOD, {}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(InvokeByName(Dispatch(), u"Open", DISPATCH_METHOD, {LongArg(0), LongArg(1)}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(InvokeByName(Dispatch(), u"Close", DISPATCH_METHOD, {LongArg(0)}), DISP_E_BADPARAMCOUNT);

  VARIANT arg = LongArg(0);
  DISPID named = 0;
  DISPPARAMS withName{&arg, &named, 1, 1};
  EXPECT_EQ(Dispatch()->Invoke(DISPID_KV520_Open, IID_NULL, 0, DISPATCH_METHOD, &withName, nullptr, nullptr, nullptr),
            DISP_E_NONAMEDARGS);

  // CreateDir(bstrFileID, dwDirSize, dirCreateType) with a number for the ID: the first
  // argument, which is the last in Invoke's array.
  UINT argErr = 99;
  EXPECT_EQ(InvokeByName(Dispatch(), u"CreateDir", DISPATCH_METHOD, {LongArg(1), LongArg(0), LongArg(KV_SUB_DIR)},
                         nullptr, &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 2u);
  // Control's pdwBytesReturn must be a reference.
  EXPECT_EQ(InvokeByName(Dispatch(), u"Control", DISPATCH_METHOD,
                         {LongArg(KV_LED_UP), VARIANT{}, LongArg(0), VARIANT{}, LongArg(0)}, nullptr, &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u);
}

TEST_F(InvokeTest, MembersReturnTheirOwnResults) {
  // The object was never opened: the device library's answer comes back unchanged.
  EXPECT_EQ(InvokeByName(Dispatch(), u"Close", DISPATCH_METHOD, {}), kInvalidContext);
  BStr path(u"\\3F01");
  BSTR raw = path.Get();
  EXPECT_EQ(InvokeByName(Dispatch(), u"ChangeDir", DISPATCH_METHOD, {BstrRef(&raw)}), kInvalidContext);
  VARIANT emptyString;
  VariantInit(&emptyString);
  EXPECT_EQ(InvokeByName(Dispatch(), u"EraseDir", DISPATCH_METHOD, {emptyString}), kInvalidContext);

  // Buffers are checked the same way as through the vtable, before the device.
  VariantHolder bytes, words, out;
  MakeArray(bytes.Get(), VT_UI1, 4);
  MakeArray(words.Get(), VT_I4, 4);
  MakeArray(out.Get(), VT_UI1, 8);
  LONG returned = -1;
  VARIANT outRef = VariantRef(out.Get());
  EXPECT_EQ(InvokeByName(Dispatch(), u"Control", DISPATCH_METHOD,
                         {LongArg(KV_SET_CUSTOMER_NAME), *bytes.Get(), LongArg(5), outRef, LongRef(&returned)}),
            kInvalidParameter);
  EXPECT_EQ(InvokeByName(Dispatch(), u"Control", DISPATCH_METHOD,
                         {LongArg(KV_SET_CUSTOMER_NAME), *words.Get(), LongArg(4), outRef, LongRef(&returned)}),
            kInvalidParameter);
  EXPECT_EQ(InvokeByName(Dispatch(), u"Control", DISPATCH_METHOD,
                         {LongArg(KV_SET_CUSTOMER_NAME), VariantRef(bytes.Get()), LongArg(4), outRef,
                          LongRef(&returned)}),
            kInvalidContext);
  EXPECT_EQ(returned, -1);

  // A referenced VARIANT as out-parameter becomes a VT_I4.
  VariantHolder count;
  count->vt = VT_BSTR;
  count->bstrVal = SysAllocString(u"replaced");
  EXPECT_EQ(InvokeByName(Dispatch(), u"Execute", DISPATCH_METHOD,
                         {VARIANT{}, VARIANT{}, LongArg(0), VARIANT{}, VariantRef(count.Get())}),
            kInvalidContext);
  EXPECT_EQ(count->vt, VT_I4);

  VariantHolder devices;
  const HRESULT enumResult = InvokeByName(Dispatch(), u"Enum", DISPATCH_METHOD, {}, devices.Get());
  EXPECT_EQ(devices->vt, VT_I4) << std::hex << enumResult;
}

}  // namespace
}  // namespace comshim_test
