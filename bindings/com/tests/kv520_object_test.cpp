// The KV520 class through its vtable: class object and lifetime, aggregation, a fresh
// object's context, the byte-buffer checks and the text of FormatErrorMessage. The cases
// that need a token are in the device tests (kv520_device_test.cpp). On an object that was
// never opened every device member answers KV_E_INVALID_CONTEXT, so a
// KV_E_INVALID_PARAMETER here shows that the buffer check refused the call before the
// device library was asked anything.
#include <cstring>

#include "automation/ansi_code_page.h"
#include "comshim_client.h"
#include "comshim/result_codes.h"

namespace comshim_test {
namespace {

// The library codes are unsigned 32-bit values such as 0xF0000002; the cast keeps their bits, so a
// member's HRESULT can be compared with them directly.
const HRESULT kInvalidParameter = static_cast<HRESULT>(KV_E_INVALID_PARAMETER);
const HRESULT kInvalidContext = static_cast<HRESULT>(KV_E_INVALID_CONTEXT);

using ClassObjectTest = ComshimTest;

// GetClassObject hands out a class object only for CLSID_KV520. An interface ID passed as the
// class ID gets CLASS_E_CLASSNOTAVAILABLE, and asking the class object for IDispatch gets
// E_NOINTERFACE. Both failures must clear the out-pointer, and a null out-pointer gets E_POINTER.
TEST_F(ClassObjectTest, HandsOutTheFactoryOfKv520Only) {
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(module_.GetClassObject(CLSID_KV520, IID_IUnknown, unknown.PutVoid()), S_OK);
  // The out-pointer starts as a non-null marker, so the nullptr check below shows that the failing
  // call wrote it.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(module_.GetClassObject(IID_IKV520, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);
  p = reinterpret_cast<void*>(1);
  EXPECT_EQ(module_.GetClassObject(CLSID_KV520, IID_IDispatch, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(module_.GetClassObject(CLSID_KV520, IID_IClassFactory, nullptr), E_POINTER);
}

// CanUnloadNow answers S_FALSE while anything holds the module: the factory itself, an object it
// made, or a LockServer lock. It answers S_OK only after all three are gone.
TEST_F(ClassObjectTest, ObjectsAndLocksKeepTheModuleLoaded) {
  auto factory = Factory();
  ASSERT_TRUE(factory);
  // The factory reference alone already keeps the module.
  EXPECT_EQ(module_.CanUnloadNow(), S_FALSE);
  ComPtr<IKV520> object;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IKV520, object.PutVoid()), S_OK);
  EXPECT_EQ(factory->LockServer(1), S_OK);
  factory.Reset();
  EXPECT_EQ(module_.CanUnloadNow(), S_FALSE);  // the object and the lock
  object.Reset();
  EXPECT_EQ(module_.CanUnloadNow(), S_FALSE);  // the lock
  factory = Factory();
  // LockServer(0) takes back the one lock taken above. A second release finds the lock count at
  // zero and is refused rather than let the count go below zero.
  EXPECT_EQ(factory->LockServer(0), S_OK);
  EXPECT_EQ(factory->LockServer(0), E_UNEXPECTED);  // no lock left to release
  factory.Reset();
  EXPECT_EQ(module_.CanUnloadNow(), S_OK);
}

// Every path to IUnknown must give the same pointer, and IDispatch must be the IKV520 pointer
// itself, since IKV520 is used through IDispatch.
TEST_F(ClassObjectTest, ObjectAnswersItsInterfacesWithOneIdentity) {
  auto object = NewObject();
  ASSERT_TRUE(object);
  ComPtr<IUnknown> unknown1, unknown2;
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(object->QueryInterface(IID_IUnknown, unknown1.PutVoid()), S_OK);
  ASSERT_EQ(object->QueryInterface(IID_IDispatch, dispatch.PutVoid()), S_OK);
  ASSERT_EQ(dispatch->QueryInterface(IID_IUnknown, unknown2.PutVoid()), S_OK);
  EXPECT_EQ(unknown1.Get(), unknown2.Get());
  EXPECT_EQ(static_cast<IDispatch*>(object.Get()), dispatch.Get());
  void* p = reinterpret_cast<void*>(1);
  // The class factory interface belongs to the class object, not to the instance; the out-pointer
  // is cleared on refusal.
  EXPECT_EQ(object->QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);

  // The count goes up and down with the references handed out.
  EXPECT_EQ(object->AddRef(), 5u);
  // Four references are held here: object, unknown1, dispatch and unknown2. AddRef took the count
  // to 5, and Release brings it back to 4.
  EXPECT_EQ(object->Release(), 4u);
}

// An outer object that aggregates a KV520 and counts the references it gets.
class Aggregator final : public IUnknown {
 public:
  // Only IUnknown is answered by the outer object itself. Every other interface is asked of
  // inner_, the KV520's own unknown, which the aggregation contract makes hand out interfaces
  // whose AddRef goes to this outer object.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    return inner_ ? inner_->QueryInterface(riid, ppv) : E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  // Nothing is freed when the count falls, because the test owns the Aggregator on the stack. The
  // count only records what the inner object did to it.
  ULONG Release() override { return --references_; }

  ComPtr<IUnknown> inner_;
  // Starts at 1 for the stack owner; every count the test checks is measured from this.
  ULONG references_ = 1;
};

// With an outer object, CreateInstance accepts only IID_IUnknown. Asking for IKV520 gets
// CLASS_E_NOAGGREGATION with the out-pointer cleared. The IUnknown it returns is the inner,
// non-delegating one, kept in outer.inner_.
TEST_F(ClassObjectTest, AggregatedObjectDelegatesItsIdentityToTheOuterObject) {
  auto factory = Factory();
  ASSERT_TRUE(factory);
  Aggregator outer;
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IKV520, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, outer.inner_.PutVoid()), S_OK);

  ComPtr<IKV520> object;
  ASSERT_EQ(outer.QueryInterface(IID_IKV520, object.PutVoid()), S_OK);
  // 1 for the owner plus 1 for the IKV520 pointer obtained through the inner object.
  EXPECT_EQ(outer.references_, 2u);  // the reference went to the outer object
  ComPtr<IUnknown> identity;
  ASSERT_EQ(object->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
  // QueryInterface on an aggregated interface goes to the outer object, so the identity is &outer,
  // not the KV520.
  EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(&outer));
  identity.Reset();
  BStr text;
  // Members still work through the delegating interface; FormatErrorMessage needs no device.
  EXPECT_EQ(object->FormatErrorMessage(0, text.Put()), S_OK);
  object.Reset();
  // Releasing the interface and the identity pointer returned the outer count to the owner's
  // single reference.
  EXPECT_EQ(outer.references_, 1u);
  outer.inner_.Reset();  // the outer object releases the inner one, which goes
}

class Kv520Test : public ComshimTest {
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
  ComPtr<IKV520> object_;
};

// A fresh object reads zero from every number property, an empty Atr array, and an ID of eight
// zero bytes with lower bound 0, all before any device is opened.
TEST_F(Kv520Test, NewObjectNamesNoSlotAndReadsZeros) {
  ULONG value = 99;
  EXPECT_EQ(object_->get_Version(&value), S_OK);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(object_->get_Customer(&value), S_OK);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(object_->get_AtrLen(&value), S_OK);
  EXPECT_EQ(value, 0u);

  VariantHolder atr, id;
  ASSERT_EQ(object_->get_Atr(atr.Get()), S_OK);
  EXPECT_EQ(atr->vt, VT_ARRAY | VT_I1);
  EXPECT_EQ(CountSafeArrayElements(atr->parray), 0u);
  ASSERT_EQ(object_->get_ID(id.Get()), S_OK);
  ASSERT_EQ(id->vt, VT_ARRAY | VT_I1);
  ASSERT_EQ(CountSafeArrayElements(id->parray), 8u);
  // The ID bytes are all zero because no device has been read.
  EXPECT_EQ(std::memcmp(id->parray->pvData, "\0\0\0\0\0\0\0\0", 8), 0);
  LONG lower = -1;
  EXPECT_EQ(SafeArrayGetLBound(id->parray, 1, &lower), S_OK);
  EXPECT_EQ(lower, 0);

  // A property replaces what the out-VARIANT held.
  ASSERT_EQ(object_->get_ID(id.Get()), S_OK);
  // get_ID is called again on a holder that already owns an array. The result still has 8
  // elements, so the old contents were replaced, not appended to.
  EXPECT_EQ(CountSafeArrayElements(id->parray), 8u);

  // A null out-pointer is refused with E_POINTER before anything is written.
  EXPECT_EQ(object_->get_Version(nullptr), E_POINTER);
  EXPECT_EQ(object_->get_Atr(nullptr), E_POINTER);

  // Every device member finds no slot.
  BStr root(u"\\");
  LONG returned = 0;
  // With no slot opened, each device member fails with the library's KV_E_INVALID_CONTEXT,
  // including calls with null arguments.
  EXPECT_EQ(object_->Close(), kInvalidContext);
  EXPECT_EQ(object_->ChangeDir(root.Get()), kInvalidContext);
  EXPECT_EQ(object_->EraseDir(nullptr), kInvalidContext);
  EXPECT_EQ(object_->CreateFile(root.Get(), 16, FILE_TYPE_DATA), kInvalidContext);
  EXPECT_EQ(object_->Control(KV_LED_UP, nullptr, 0, nullptr, &returned), kInvalidContext);
}

// One VARIANT of each shape a client might pass as a byte buffer.
struct Buffer {
  // Label printed by SCOPED_TRACE so a failure names the shape.
  const char* what;
  VARTYPE vt;  // VT_ARRAY | element type for arrays
  ULONG count;  // 0 for a VARIANT that holds no array
};

// Each entry is something other than an array of one-byte elements: arrays of wider or non-byte
// elements, a string, a number and VT_NULL. Entries with count 0 are plain values, not arrays.
const Buffer kRefusedBuffers[] = {
    {"array of VT_I4", VT_I4, 8},     {"array of VT_I2", VT_I2, 8}, {"array of VT_BSTR", VT_BSTR, 2},
    {"array of VARIANTs", VT_VARIANT, 8}, {"a string", VT_BSTR, 0}, {"a number", VT_I4, 0},
    {"VT_NULL", VT_NULL, 0},
};

// Fills `v` with the shape `b` names; arrays get `count` elements.
void MakeBuffer(VARIANT* v, const Buffer& b) {
  VariantInit(v);
  // A count selects an array; otherwise only the type and a sample value are set. VT_NULL gets no
  // value.
  if (b.count != 0) return MakeArray(v, b.vt, b.count);
  v->vt = b.vt;
  if (b.vt == VT_BSTR) v->bstrVal = SysAllocString(u"12345678");
  if (b.vt == VT_I4) v->lVal = 12345678;
}

// Each refused shape is passed directly and through a VT_BYREF VARIANT, in every byte-buffer
// position of every member in turn, while the other buffer is a valid 24-byte array. Every call
// must give KV_E_INVALID_PARAMETER, and returned must stay -1, showing the out-length was never
// written.
TEST_F(Kv520Test, BuffersOfOtherTypesAreRefusedBeforeTheDevice) {
  BStr file(u"3F01");
  for (const Buffer& b : kRefusedBuffers) {
    SCOPED_TRACE(b.what);
    VariantHolder bad, good, byRef;
    MakeBuffer(bad.Get(), b);
    MakeArray(good.Get(), VT_UI1, 24);
    VARIANT ref = VariantRef(bad.Get());
    LONG returned = -1;
    for (VARIANT* v : {bad.Get(), &ref}) {
      EXPECT_EQ(object_->Control(KV_GET_SERIAL_NUMBER, v, 0, good.Get(), &returned), kInvalidParameter);
      EXPECT_EQ(object_->Control(KV_GET_SERIAL_NUMBER, good.Get(), 0, v, &returned), kInvalidParameter);
      EXPECT_EQ(object_->Execute(file.Get(), v, 0, good.Get(), &returned), kInvalidParameter);
      EXPECT_EQ(object_->Execute(file.Get(), good.Get(), 0, v, &returned), kInvalidParameter);
      EXPECT_EQ(object_->WriteFile(file.Get(), 0, v, 0), kInvalidParameter);
      EXPECT_EQ(object_->VerifyPin(v, KV_USER_PIN), kInvalidParameter);
      EXPECT_EQ(object_->ChangePin(v, good.Get(), KV_DEV_PIN, 5), kInvalidParameter);
      EXPECT_EQ(object_->ChangePin(good.Get(), v, KV_DEV_PIN, 5), kInvalidParameter);
      EXPECT_EQ(object_->GenerateRsaKey(1024, 65537, file.Get(), file.Get(), v, good.Get()), kInvalidParameter);
      EXPECT_EQ(object_->GenerateRsaKey(1024, 65537, file.Get(), file.Get(), good.Get(), v), kInvalidParameter);
    }
    EXPECT_EQ(returned, -1);
  }
}

// A length is refused when it is larger than the array (9 for 8 bytes), negative (-1 and the
// smallest LONG, which would become huge as an unsigned 32-bit length), or nonzero with no array
// (an empty VARIANT or nullptr).
TEST_F(Kv520Test, LengthsBeyondTheArrayOrWithoutOneAreRefused) {
  BStr file(u"3F01");
  VariantHolder eight, out, empty;
  MakeArray(eight.Get(), VT_UI1, 8);
  MakeArray(out.Get(), VT_UI1, 8);
  LONG returned = -1;
  struct Case {
    VARIANT* in;
    LONG length;
  };
  // The smallest LONG is written as -0x7FFFFFFF - 1 because the literal 0x80000000 does not fit in
  // a signed 32-bit value.
  for (const Case& c : {Case{eight.Get(), 9}, Case{eight.Get(), -1}, Case{eight.Get(), LONG{-0x7FFFFFFF - 1}},
                        Case{empty.Get(), 1}, Case{nullptr, 1}}) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(object_->Control(KV_SET_CUSTOMER_NAME, c.in, c.length, out.Get(), &returned), kInvalidParameter);
    EXPECT_EQ(object_->Execute(file.Get(), c.in, c.length, out.Get(), &returned), kInvalidParameter);
    EXPECT_EQ(object_->WriteFile(file.Get(), 0, c.in, c.length), kInvalidParameter);
  }
  EXPECT_EQ(returned, -1);
  // At the limit and below, and no length without an array, the call goes on.
  for (const Case& c : {Case{eight.Get(), 8}, Case{eight.Get(), 0}, Case{empty.Get(), 0}, Case{nullptr, 0}}) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(object_->Control(KV_SET_CUSTOMER_NAME, c.in, c.length, out.Get(), &returned), kInvalidContext);
    EXPECT_EQ(object_->Execute(file.Get(), c.in, c.length, out.Get(), &returned), kInvalidContext);
    EXPECT_EQ(object_->WriteFile(file.Get(), 0, c.in, c.length), kInvalidContext);
  }
}

// A byte buffer may be unsigned or signed bytes, multi-dimensional, a referenced SAFEARRAY
// pointer, a referenced VARIANT, empty or null. All of them pass the check and reach the device
// library.
TEST_F(Kv520Test, OneByteArraysOfEveryShapeAreAccepted) {
  VariantHolder unsignedBytes, signedBytes, twoDimensions, byRefArray, empty;
  MakeArray(unsignedBytes.Get(), VT_UI1, 8);
  MakeArray(signedBytes.Get(), VT_I1, 8);
  // Each bound is {element count, lower bound}, so this is a 2 by 4 array of 8 bytes whose second
  // dimension starts at 1.
  const SAFEARRAYBOUND bounds[] = {{2, 0}, {4, 1}};
  twoDimensions->vt = VT_ARRAY | VT_UI1;
  twoDimensions->parray = SafeArrayCreate(VT_UI1, 2, bounds);
  SAFEARRAY* referenced = SafeArrayCreateVector(VT_UI1, 0, 8);
  byRefArray->vt = VT_BYREF | VT_ARRAY | VT_UI1;
  byRefArray->pparray = &referenced;
  VARIANT byRefVariant = VariantRef(unsignedBytes.Get());
  for (VARIANT* v : {unsignedBytes.Get(), signedBytes.Get(), twoDimensions.Get(), byRefArray.Get(), &byRefVariant,
                     empty.Get(), static_cast<VARIANT*>(nullptr)}) {
    EXPECT_EQ(object_->VerifyPin(v, KV_USER_PIN), kInvalidContext);
    EXPECT_EQ(object_->WriteFile(nullptr, 0, v, 0), kInvalidContext);
  }
  // Every array is unlocked again after the call.
  EXPECT_EQ(unsignedBytes->parray->cLocks, 0u);
  // The referenced array is owned by the test, not a VariantHolder, so it is destroyed here.
  // SafeArrayDestroy would refuse a still-locked array, so a zero lock count is needed first.
  EXPECT_EQ(referenced->cLocks, 0u);
  EXPECT_EQ(SafeArrayDestroy(referenced), S_OK);
}

// Each code's text must equal the library's text converted to UTF-16. The checks cover success,
// named errors, PIN errors with their retry count, the unknown code and raw status words.
TEST_F(Kv520Test, FormatErrorMessageGivesTheLibraryTextAsUtf16) {
  struct Case {
    std::uint32_t code;
    const char16_t* text;
  };
  const Case cases[] = {
      {0xF0000011, u"卡已经被打开"},
      {0x00000000, u"操作成功"},
      {0xF0000019, u"KVContext 参数错误"},
      {0xF0000C03, u"密码错误,剩余次数3"},
      {0xF000001B, u"未知的错误"},
      {0xFFFFFFFF, u"未知错误"},
      // Raw status words as Comshim returns them are no library code: never "success".
      {0x80046A90, u"未知错误"},
      {0x80046E00, u"未知错误"},
  };
  for (const Case& c : cases) {
    BStr text;
    ASSERT_EQ(object_->FormatErrorMessage(static_cast<LONG>(c.code), text.Put()), S_OK) << std::hex << c.code;
    EXPECT_TRUE(text.View() == c.text) << std::hex << c.code << " " << Utf8Of(text.Get());
    // The BSTR length must equal the expected character count, so no terminating or padding
    // characters are counted.
    EXPECT_EQ(SysStringLen(text.Get()), std::char_traits<char16_t>::length(c.text));
    // Exactly the library's GBK bytes, converted.
    char library[128];
    // The library fills a 128-byte buffer with its own text. Converting the BSTR back to the ANSI
    // code page must reproduce those bytes exactly.
    ASSERT_EQ(KVFormatErrorMessage(c.code, library, sizeof library), KV_S_SUCCESS);
    EXPECT_EQ(OleToAnsi(text.View()), library) << std::hex << c.code;
  }
  // A null out-pointer is refused with E_POINTER.
  EXPECT_EQ(object_->FormatErrorMessage(0, nullptr), E_POINTER);
}

// Success becomes S_OK, and codes of the 0xF0000000 family, including 0xFFFFFFFF, keep their bits.
// Small raw values gain 0x80040000: 0x00006E00 becomes 0x80046E00 and 1 becomes 0x80040001, so
// each one is a failure.
TEST(ResultCodes, RawStatusWordsBecomeFailuresAndNamedCodesKeepTheirValues) {
  using kv::com::ResultFromLibraryCode;
  EXPECT_EQ(ResultFromLibraryCode(KV_S_SUCCESS), S_OK);
  EXPECT_EQ(static_cast<std::uint32_t>(ResultFromLibraryCode(KV_E_INVALID_PARAMETER)), 0xF0000002u);
  EXPECT_EQ(static_cast<std::uint32_t>(ResultFromLibraryCode(0xF0000C02)), 0xF0000C02u);
  EXPECT_EQ(static_cast<std::uint32_t>(ResultFromLibraryCode(KV_E_ERROR_UNKNOWN)), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<std::uint32_t>(ResultFromLibraryCode(0x00006E00)), 0x80046E00u);
  EXPECT_EQ(static_cast<std::uint32_t>(ResultFromLibraryCode(0x00000001)), 0x80040001u);
  EXPECT_TRUE(Failed(ResultFromLibraryCode(0x00009001)));
}

}  // namespace
}  // namespace comshim_test
