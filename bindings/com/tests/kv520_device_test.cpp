// The KV520 class through its vtable against kvtokend: enumeration and the context
// properties, PINs, directories and files, control codes at and below their buffer sizes,
// key pairs, objects sharing a slot, client buffers refused on an opened device (the
// sanitizer build runs these too: a buffer passed on unchecked would be read or written
// out of bounds there), execute, and a status word the library does not name.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>

#include <openssl/evp.h>

#include "comshim_device_fixture.h"

namespace comshim_test {
namespace {

using Kv520DeviceTest = ComshimDeviceTest;

// Low byte first, e.g. 0x12345678 gives 78 56 34 12. This is the order in which the 32-bit Control
// outputs are compared.
Bytes Le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

// Copies a fixed-size hardware field so that it can be compared with BytesOf results.
template <std::size_t N>
Bytes ArrayBytes(const std::array<std::uint8_t, N>& a) {
  return Bytes(a.begin(), a.end());
}

// Presents a PIN held in a byte array.
HRESULT Verify(IKV520* object, const std::string& pin, LONG type) {
  // The PIN goes in as a VT_UI1 array passed directly, not by reference. The holder frees the
  // array after the call.
  VariantHolder array;
  MakeByteArray(array.Get(), BytesOf(pin));
  return object->VerifyPin(array.Get(), type);
}

TEST_F(Kv520DeviceTest, EnumOpenAndTheContextProperties) {
  auto object = NewObject();
  ASSERT_TRUE(object);
  LONG count = -1;
  ASSERT_EQ(object->Enum(&count), S_OK);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(object->Open(0), S_OK);

  // A customer number and an ATR of our own, so that the properties show the token's.
  BStr root(u"\\");
  ASSERT_EQ(object->ChangeDir(root.Get()), S_OK);
  ASSERT_EQ(Verify(object.Get(), kDefaultDevPin, KV_DEV_PIN), S_OK);
  VariantHolder seed, atr;
  MakeByteArray(seed.Get(), BytesOf(std::string("comshim customer")));
  // The length 16 is the length of "comshim customer".
  ASSERT_EQ(object->Control(KV_SET_CUSTOMER_NAME, seed.Get(), 16, nullptr, nullptr), S_OK);
  const Bytes newAtr = Pattern(16, 0x3B);
  MakeByteArray(atr.Get(), newAtr);
  ASSERT_EQ(object->Control(KV_SET_DEVICE_ATR, atr.Get(), 16, nullptr, nullptr), S_OK);
  // The properties below are read only after reopening, so they reflect what the token holds after
  // both changes.
  ASSERT_EQ(object->Close(), S_OK);
  ASSERT_EQ(object->Open(0), S_OK);

  const auto hardware = Hardware();
  // A nonzero customer means the equality with get_Customer below cannot be met by a default zero.
  ASSERT_NE(hardware.customer, 0u);
  ULONG value = 0;
  EXPECT_EQ(object->get_Version(&value), S_OK);
  // Major in the high byte: cosMajor 2 and cosMinor 5 give 0x0205, which is 517.
  EXPECT_EQ(value, ULONG{hardware.cosMajor} << 8 | hardware.cosMinor);
  EXPECT_EQ(object->get_Customer(&value), S_OK);
  EXPECT_EQ(value, hardware.customer);
  EXPECT_EQ(object->get_AtrLen(&value), S_OK);
  EXPECT_EQ(value, 16u);

  VariantHolder atrProperty, idProperty;
  ASSERT_EQ(object->get_Atr(atrProperty.Get()), S_OK);
  ASSERT_EQ(atrProperty->vt, VT_ARRAY | VT_I1);
  SAFEARRAY* array = atrProperty->parray;
  EXPECT_EQ(SafeArrayGetDim(array), 1u);
  EXPECT_EQ(SafeArrayGetElemsize(array), 1u);
  VARTYPE elementType = VT_EMPTY;
  EXPECT_EQ(SafeArrayGetVartype(array, &elementType), S_OK);
  EXPECT_EQ(elementType, VT_I1);
  LONG lower = -1, upper = -1;
  EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
  EXPECT_EQ(lower, 0);
  // Bounds 0 to 15 give the 16 elements that AtrLen reports.
  EXPECT_EQ(upper, 15);
  EXPECT_EQ(BytesOf(atrProperty.Get()), newAtr);

  ASSERT_EQ(object->get_ID(idProperty.Get()), S_OK);
  ASSERT_EQ(idProperty->vt, VT_ARRAY | VT_I1);
  EXPECT_EQ(BytesOf(idProperty.Get()), ArrayBytes(hardware.serial));

  EXPECT_EQ(object->Close(), S_OK);
  // After Close the object holds no slot, so a second Close fails.
  EXPECT_EQ(object->Close(), Hr(KV_E_INVALID_CONTEXT));
}

TEST_F(Kv520DeviceTest, ControlOutputsFillArraysOfTheirSizeAndRefuseSmallerOnes) {
  auto object = OpenedObject();
  ASSERT_TRUE(object);
  const auto hardware = Hardware();
  struct Case {
    const char* what;
    LONG code;
    ULONG size;
    Bytes expected;  // empty: any bytes
  };
  // The card-OS version comes minor byte first, the reverse of the Version property's packing. The
  // root's free space is Le32(61886), i.e. BE F1 00 00.
  const Case cases[] = {
      {"device type", KV_GET_DEVICE_TYPE, 1, {hardware.deviceType}},
      {"serial number", KV_GET_SERIAL_NUMBER, 8, ArrayBytes(hardware.serial)},
      {"usable space", KV_GET_DEVICE_USABLE_SPACE, 4, Le32(hardware.space)},
      {"ATR", KV_GET_DEVICE_ATR, 16, ArrayBytes(hardware.atr)},
      {"customer number", KV_GET_CUSTOMER_NAME, 4, Le32(hardware.customer)},
      {"manufacture date", KV_GET_MANUFACTURE_DATE, 6, ArrayBytes(hardware.manufactureDate)},
      {"root's free space", KV_GET_DF_AVAILABLE_SPACE, 4, Le32(61988 - 102)},
      {"card-OS version", KV_GET_COS_VERSION, 2, {hardware.cosMinor, hardware.cosMajor}},
      {"clock", KV_GET_CURRENT_TIME, 36, {}},
      {"clock present", KV_GET_CLOCK_STATUS, 1, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VariantHolder fits, small;
    MakeArray(fits.Get(), VT_UI1, c.size);
    // Every size is at least 1, so c.size - 1 does not wrap; for the device type it makes an empty
    // array.
    MakeArray(small.Get(), VT_UI1, c.size - 1);
    // MakeArray filled the array with 0, 1, 2, ..., so any write by the refused call would show up
    // against this copy.
    const Bytes untouched = BytesOf(small.Get());
    LONG returned = -1;
    // These get codes take no input, hence the null input and length 0.
    ASSERT_EQ(object->Control(c.code, nullptr, 0, fits.Get(), &returned), S_OK);
    EXPECT_EQ(returned, static_cast<LONG>(c.size));
    if (!c.expected.empty()) {
      EXPECT_EQ(BytesOf(fits.Get()), c.expected);
    }

    returned = -1;
    // The refusal must leave both `returned` and the array as they were, so the size check comes
    // before anything is written.
    EXPECT_EQ(object->Control(c.code, nullptr, 0, small.Get(), &returned), Hr(KV_E_INVALID_PARAMETER));
    EXPECT_EQ(returned, -1);
    EXPECT_EQ(BytesOf(small.Get()), untouched);
  }
  EXPECT_EQ(object->Close(), S_OK);
}

TEST_F(Kv520DeviceTest, ControlInputsAtTheirLimitsAndBeyond) {
  auto object = OpenedObject();
  ASSERT_TRUE(object);
  BStr root(u"\\");
  ASSERT_EQ(object->ChangeDir(root.Get()), S_OK);
  ASSERT_EQ(Verify(object.Get(), kDefaultDevPin, KV_DEV_PIN), S_OK);
  struct Case {
    const char* what;
    LONG code;
    // arrayLength is the array's real size and length is the count the client claims. They differ
    // only in the three-byte blink and empty device-type cases, which test the claimed length
    // itself.
    ULONG arrayLength;
    LONG length;
    HRESULT expected;
  };
  const Case cases[] = {
      {"blink: a 32-bit value", KV_LED_WINK, 4, 4, S_OK},
      {"blink: three bytes", KV_LED_WINK, 4, 3, Hr(KV_E_INVALID_PARAMETER)},
      {"device type: one byte", KV_SET_DEVICE_TYPE, 1, 1, S_OK},
      {"device type: none", KV_SET_DEVICE_TYPE, 1, 0, Hr(KV_E_INVALID_PARAMETER)},
      {"customer seed: 256 bytes", KV_SET_CUSTOMER_NAME, 256, 256, S_OK},
      {"customer seed: 257 bytes", KV_SET_CUSTOMER_NAME, 257, 257, Hr(KV_E_INVALID_PARAMETER)},
      {"ATR: 16 bytes", KV_SET_DEVICE_ATR, 16, 16, S_OK},
      {"ATR: 17 bytes", KV_SET_DEVICE_ATR, 17, 17, Hr(KV_E_INVALID_PARAMETER)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VariantHolder input;
    Bytes bytes = Pattern(c.arrayLength, 0x40);
    // The accepted device-type case then stores a known type, which is checked below.
    if (c.code == KV_SET_DEVICE_TYPE) bytes[0] = KV_TOKEN_TYPE_PKI;
    MakeByteArray(input.Get(), bytes);
    EXPECT_EQ(object->Control(c.code, input.Get(), c.length, nullptr, nullptr), c.expected);
  }
  // What the accepted inputs changed.
  const auto hardware = Hardware();
  // The accepted cases set these two values; Pattern(16, 0x40) is the 16-byte ATR input.
  EXPECT_EQ(hardware.deviceType, KV_TOKEN_TYPE_PKI);
  EXPECT_EQ(ArrayBytes(hardware.atr), Pattern(16, 0x40));
  EXPECT_EQ(object->Close(), S_OK);
}

TEST_F(Kv520DeviceTest, PinsDirectoriesAndFiles) {
  auto object = OpenedObject();
  ASSERT_TRUE(object);
  BStr root(u"\\"), dir(u"0001"), dirPath(u"\\0001"), file(u"0101"), empty(u""), rootId(u"3F01");
  // 24 bytes, the same length as kDefaultDevPin.
  const std::string devPin(24, 'D');

  ASSERT_EQ(object->ChangeDir(root.Get()), S_OK);
  VariantHolder noPin;
  // Both an empty VARIANT and a null pointer are refused as parameter errors.
  EXPECT_EQ(object->VerifyPin(noPin.Get(), KV_USER_PIN), Hr(KV_E_INVALID_PARAMETER));
  EXPECT_EQ(object->VerifyPin(nullptr, KV_USER_PIN), Hr(KV_E_INVALID_PARAMETER));
  // Nine bytes are refused as a parameter error, whereas the eight bytes of "wrongpin" are checked
  // and cost a try; the remaining count, 14, is added to KV_E_INCORRECT_PIN.
  EXPECT_EQ(Verify(object.Get(), "wrong-pin", KV_USER_PIN), Hr(KV_E_INVALID_PARAMETER));  // 9 bytes
  EXPECT_EQ(Verify(object.Get(), "wrongpin", KV_USER_PIN), Hr(KV_E_INCORRECT_PIN + 14));
  EXPECT_EQ(Verify(object.Get(), kDefaultUserPin, KV_USER_PIN), S_OK);
  // The user PIN verified above is not enough for CreateDir.
  EXPECT_EQ(object->CreateDir(dir.Get(), 2000, KV_SUB_DIR), Hr(KV_E_DEVPIN_NOT_CHECK));
  ASSERT_EQ(Verify(object.Get(), kDefaultDevPin, KV_DEV_PIN), S_OK);

  // A directory (created and selected) with a PIN of its own, a file and its data.
  ASSERT_EQ(object->CreateDir(dir.Get(), 2000, KV_SUB_DIR), S_OK);
  VariantHolder oldPin, newPin;
  MakeByteArray(oldPin.Get(), BytesOf(kDefaultDevPin));
  MakeByteArray(newPin.Get(), BytesOf(devPin), VT_I1);
  // The old PIN goes as VT_UI1 and the new one as VT_I1, so both element types are accepted. From
  // here on the new directory's dev PIN is devPin.
  ASSERT_EQ(object->ChangePin(oldPin.Get(), newPin.Get(), KV_DEV_PIN, 5), S_OK);
  ASSERT_EQ(object->CreateFile(file.Get(), 64, FILE_TYPE_DATA), S_OK);
  // A second file with the same ID fails with KV_E_FILE_EXISTED.
  EXPECT_EQ(object->CreateFile(file.Get(), 64, FILE_TYPE_DATA), Hr(KV_E_FILE_EXISTED));

  Bytes expected = Pattern(64, 7);
  VariantHolder data, part;
  MakeByteArray(data.Get(), expected);
  ASSERT_EQ(object->WriteFile(file.Get(), 0, data.Get(), 64), S_OK);
  MakeByteArray(part.Get(), Pattern(8, 0xA0));
  // Offset 60 plus 8 bytes is 68, past the 64-byte file.
  EXPECT_EQ(object->WriteFile(file.Get(), 60, part.Get(), 8), Hr(KV_E_OFFSET_BEYOND));
  ASSERT_EQ(object->WriteFile(file.Get(), 10, part.Get(), 5), S_OK);  // the client's length, not the array's
  // Only A0 BD DA F7 14, the first five bytes of part, land at offsets 10 to 14.
  std::copy_n(BytesOf(part.Get()).begin(), 5, expected.begin() + 10);
  EXPECT_EQ(StoredFile("\\0001", 0x0101), expected);

  VariantHolder fileId, info, smallInfo, space;
  MakeByteArray(fileId.Get(), BytesOf(std::string("0101")));
  MakeArray(info.Get(), VT_UI1, 5);
  MakeArray(smallInfo.Get(), VT_UI1, 4);
  LONG returned = -1;
  // The file ID goes in as the four ASCII characters "0101". The five output bytes are the ID 01
  // 01, the size 64 low byte first, and the type.
  ASSERT_EQ(object->Control(KV_GET_EF_INFO, fileId.Get(), 4, info.Get(), &returned), S_OK);
  EXPECT_EQ(returned, 5);
  EXPECT_EQ(BytesOf(info.Get()), (Bytes{0x01, 0x01, 64, 0, FILE_TYPE_DATA}));
  // An array one byte short of the five info bytes is refused.
  EXPECT_EQ(object->Control(KV_GET_EF_INFO, fileId.Get(), 4, smallInfo.Get(), &returned), Hr(KV_E_INVALID_PARAMETER));
  MakeArray(space.Get(), VT_UI1, 4);
  ASSERT_EQ(object->Control(KV_GET_DF_AVAILABLE_SPACE, nullptr, 0, space.Get(), &returned), S_OK);
  // 2000 - 102 - 80 = 1818, compared as 1A 07 00 00.
  EXPECT_EQ(BytesOf(space.Get()), Le32(2000 - 102 - (64 + 16)));

  // Away and back: selecting verified nothing; then the directory goes with an empty ID.
  ASSERT_EQ(object->ChangeDir(root.Get()), S_OK);
  ASSERT_EQ(object->ChangeDir(dirPath.Get()), S_OK);
  // After selecting the directory again, EraseDir asks for the dev PIN once more.
  EXPECT_EQ(object->EraseDir(empty.Get()), Hr(KV_E_DEVPIN_NOT_CHECK));
  // The directory's own PIN, set by ChangePin above, not the default.
  ASSERT_EQ(Verify(object.Get(), devPin, KV_DEV_PIN), S_OK);
  // The root's ID is refused here as a parameter error.
  EXPECT_EQ(object->EraseDir(rootId.Get()), Hr(KV_E_INVALID_PARAMETER));
  ASSERT_EQ(object->EraseDir(empty.Get()), S_OK);
  // Erasing the directory also removed the file stored in it.
  EXPECT_EQ(object->ChangeDir(dirPath.Get()), Hr(KV_E_FILE_NOT_FOUND));
  EXPECT_EQ(StoredFile("\\0001", 0x0101), std::nullopt);
  EXPECT_EQ(object->Close(), S_OK);
}

TEST_F(Kv520DeviceTest, KeyPairsFillArraysOfTheKeyFileSizesAndNothingSmaller) {
  auto object = OpenedObject();
  ASSERT_TRUE(object);
  ASSERT_EQ(Verify(object.Get(), kDefaultDevPin, KV_DEV_PIN), S_OK);
  BStr publicId(u"0003"), privateId(u"0004"), otherPublic(u"0005"), otherPrivate(u"0006");

  VariantHolder publicKey, privateKey;
  MakeArray(publicKey.Get(), VT_UI1, 140);
  // The public key goes to a VT_UI1 array and the private key to a VT_I1 one; both element types
  // are filled.
  MakeArray(privateKey.Get(), VT_I1, 340);
  ASSERT_EQ(object->GenerateRsaKey(1024, 65537, publicId.Get(), privateId.Get(), publicKey.Get(), privateKey.Get()),
            S_OK);
  // The outputs equal the stored key files byte for byte, which ties 140 and 340 to the key files'
  // sizes.
  EXPECT_EQ(BytesOf(publicKey.Get()), StoredFile("\\", 0x0003));
  EXPECT_EQ(BytesOf(privateKey.Get()), StoredFile("\\", 0x0004));
  const Bytes publicFile = BytesOf(publicKey.Get());
  EXPECT_EQ(Bytes(publicFile.begin() + 132, publicFile.end()), (Bytes{0, 0, 0, 4, 0, 1, 0, 1}));  // the exponent

  // One array too small: refused before the token makes anything.
  struct Case {
    ULONG publicSize, privateSize;
  };
  // In each case one array is short: by 40 or by one byte for the public key, and by one byte for
  // the private key.
  for (const Case& c : {Case{100, 340}, Case{139, 340}, Case{140, 339}}) {
    SCOPED_TRACE(testing::Message() << c.publicSize << "/" << c.privateSize);
    VariantHolder small, other;
    MakeArray(small.Get(), VT_UI1, c.publicSize);
    MakeArray(other.Get(), VT_UI1, c.privateSize);
    const Bytes smallBefore = BytesOf(small.Get()), otherBefore = BytesOf(other.Get());
    // Other file IDs are used, so any file made by a refused call would show in the checks after
    // the loop.
    EXPECT_EQ(object->GenerateRsaKey(1024, 65537, otherPublic.Get(), otherPrivate.Get(), small.Get(), other.Get()),
              Hr(KV_E_INSUFFICIENT_BUFFER));
    EXPECT_EQ(BytesOf(small.Get()), smallBefore);
    EXPECT_EQ(BytesOf(other.Get()), otherBefore);
  }
  VariantHolder fileId, info;
  MakeByteArray(fileId.Get(), BytesOf(std::string("0005")));
  MakeArray(info.Get(), VT_UI1, 5);
  // The refused calls left no public-key file; a null `returned` pointer is accepted.
  EXPECT_EQ(object->Control(KV_GET_EF_INFO, fileId.Get(), 4, info.Get(), nullptr), Hr(KV_E_FILE_NOT_FOUND));
  EXPECT_EQ(StoredFile("\\", 0x0006), std::nullopt);
  EXPECT_EQ(object->Close(), S_OK);
}

TEST_F(Kv520DeviceTest, ObjectsShareTheSlotAndAFreshObjectNamesNone) {
  auto first = OpenedObject();
  ASSERT_TRUE(first);
  BStr root(u"\\"), file(u"0010");

  // Slot 0 is open, yet an object that was never opened reaches no device.
  auto fresh = NewObject();
  VariantHolder serial;
  MakeArray(serial.Get(), VT_UI1, 8);
  LONG returned = -1;
  EXPECT_EQ(fresh->ChangeDir(root.Get()), Hr(KV_E_INVALID_CONTEXT));
  EXPECT_EQ(fresh->Control(KV_GET_SERIAL_NUMBER, nullptr, 0, serial.Get(), &returned), Hr(KV_E_INVALID_CONTEXT));
  EXPECT_EQ(fresh->Close(), Hr(KV_E_INVALID_CONTEXT));
  // None of the fresh object's calls reached the token, not even Close, and `returned` is
  // untouched.
  EXPECT_EQ(returned, -1);

  // A second object on the same index shares the first one's slot and token.
  auto second = NewObject();
  // The refused Open still attaches `second` to the slot: its CreateFile below works, using the
  // dev PIN verified through `first`, so that verification belongs to the slot.
  EXPECT_EQ(second->Open(0), Hr(KV_E_ALREADY_OPENED));
  ASSERT_EQ(Verify(first.Get(), kDefaultDevPin, KV_DEV_PIN), S_OK);
  EXPECT_EQ(second->CreateFile(file.Get(), 16, FILE_TYPE_DATA), S_OK);
  // A new file reads back as 16 zero bytes.
  EXPECT_EQ(StoredFile("\\", 0x0010), Bytes(16, 0));
  // A Close through either closes it for both.
  EXPECT_EQ(second->Close(), S_OK);
  // Once `second` has closed the slot, `first` has no context, yet it can open index 0 again.
  EXPECT_EQ(first->ChangeDir(root.Get()), Hr(KV_E_INVALID_CONTEXT));
  EXPECT_EQ(first->Close(), Hr(KV_E_INVALID_CONTEXT));
  ASSERT_EQ(first->Open(0), S_OK);

  // Releasing the last reference leaves the slot open until some object closes it.
  first.Reset();
  // Like `second`, a refused Open attaches `third` to the still-open slot. That is why its Close
  // succeeds where fresh->Close failed, and why its next Open then works.
  auto third = NewObject();
  EXPECT_EQ(third->Open(0), Hr(KV_E_ALREADY_OPENED));
  EXPECT_EQ(third->Close(), S_OK);
  EXPECT_EQ(third->Open(0), S_OK);
  EXPECT_EQ(third->Close(), S_OK);
}

TEST_F(Kv520DeviceTest, ClientBuffersThatDoNotFitAreRefusedOnAnOpenedDevice) {
  auto object = OpenedObject();
  ASSERT_TRUE(object);
  BStr data(u"0020"), program(u"0021"), publicId(u"0030"), privateId(u"0031");
  ASSERT_EQ(Verify(object.Get(), kDefaultDevPin, KV_DEV_PIN), S_OK);
  ASSERT_EQ(object->CreateFile(data.Get(), 64, FILE_TYPE_DATA), S_OK);
  ASSERT_EQ(object->CreateFile(program.Get(), 16, FILE_TYPE_EXE), S_OK);
  ASSERT_EQ(Verify(object.Get(), kDefaultUserPin, KV_USER_PIN), S_OK);
  // Kept to check below that the refused customer-seed Control changed nothing.
  const std::uint32_t customer = Hardware().customer;

  // Every call below would be carried out (most would succeed) if its buffer were passed on.
  VariantHolder eight, words, out, keyWords, privateKey, pinWords, text, empty;
  MakeByteArray(eight.Get(), Pattern(8, 1));
  // Eight VT_I4 elements make 32 bytes, the span wordsBefore copies.
  MakeArray(words.Get(), VT_I4, 8);
  MakeArray(out.Get(), VT_UI1, 16);
  MakeArray(keyWords.Get(), VT_I4, 140);
  MakeArray(privateKey.Get(), VT_UI1, 340);
  // Because the bytes are the correct PIN, only the element type can cause the refusal.
  MakeArray(pinWords.Get(), VT_I4, 8);  // its first 8 bytes are the user PIN
  std::memcpy(pinWords->parray->pvData, kDefaultUserPin.data(), 8);
  text->vt = VT_BSTR;
  // The same text as the user PIN, so only the VT_BSTR type can cause the refusal.
  text->bstrVal = SysAllocString(u"40961375");
  // Points at `words`; a referenced VT_I4 array must be refused just like a direct one.
  VARIANT wordsByRef = VariantRef(words.Get());
  const Bytes outBefore = BytesOf(out.Get());
  const Bytes wordsBefore(static_cast<const std::uint8_t*>(words->parray->pvData),
                          static_cast<const std::uint8_t*>(words->parray->pvData) + 32);
  LONG returned = -1;

  struct Case {
    const char* what;
    std::function<HRESULT()> call;
  };
  // The lambdas capture by reference, so they use the holders and `returned` declared above.
  const Case cases[] = {
      {"write: a length beyond the array", [&] { return object->WriteFile(data.Get(), 0, eight.Get(), 9); }},
      {"write: a negative length", [&] { return object->WriteFile(data.Get(), 0, eight.Get(), -1); }},
      {"write: a length without an array", [&] { return object->WriteFile(data.Get(), 0, empty.Get(), 4); }},
      {"write: a VT_I4 array", [&] { return object->WriteFile(data.Get(), 0, words.Get(), 8); }},
      {"write: a referenced VT_I4 array", [&] { return object->WriteFile(data.Get(), 0, &wordsByRef, 8); }},
      {"write: a string", [&] { return object->WriteFile(data.Get(), 0, text.Get(), 8); }},
      {"control: an input length beyond the array",
       [&] { return object->Control(KV_SET_CUSTOMER_NAME, eight.Get(), 9, nullptr, &returned); }},
      {"control: a VT_I4 output array",
       [&] { return object->Control(KV_GET_SERIAL_NUMBER, nullptr, 0, words.Get(), &returned); }},
      {"execute: an input length beyond the array",
       [&] { return object->Execute(program.Get(), eight.Get(), 9, out.Get(), &returned); }},
      {"execute: a VT_I4 output array",
       [&] { return object->Execute(program.Get(), eight.Get(), 8, words.Get(), &returned); }},
      {"verify: a VT_I4 array", [&] { return object->VerifyPin(pinWords.Get(), KV_USER_PIN); }},
      {"verify: a string", [&] { return object->VerifyPin(text.Get(), KV_USER_PIN); }},
      {"change: a VT_I4 array",
       [&] { return object->ChangePin(pinWords.Get(), eight.Get(), KV_USER_PIN, 5); }},
      {"key pair: a VT_I4 array",
       [&] {
         return object->GenerateRsaKey(1024, 65537, publicId.Get(), privateId.Get(), keyWords.Get(), privateKey.Get());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), Hr(KV_E_INVALID_PARAMETER));
  }
  // Nothing reached the token, nothing was written into the client's arrays.
  EXPECT_EQ(returned, -1);
  // The data file is still 64 zero bytes, no key file exists and the customer number is unchanged.
  EXPECT_EQ(StoredFile("\\", 0x0020), Bytes(64, 0));
  EXPECT_EQ(StoredFile("\\", 0x0030), std::nullopt);
  EXPECT_EQ(Hardware().customer, customer);
  EXPECT_EQ(BytesOf(out.Get()), outBefore);
  // BytesOf gives nothing for four-byte elements, so the VT_I4 array is compared as raw memory.
  EXPECT_EQ(std::memcmp(words->parray->pvData, wordsBefore.data(), wordsBefore.size()), 0);
  // A lock count of 0 shows that every array lock taken during the refused calls was released.
  for (VARIANT* v : {eight.Get(), words.Get(), out.Get(), keyWords.Get(), privateKey.Get(), pinWords.Get()}) {
    EXPECT_EQ(v->parray->cLocks, 0u);
  }
  EXPECT_EQ(object->Close(), S_OK);
}

// The first four SHA-256 digest bytes, read low byte first. digest[3] is widened to 32 bits before
// the 24-bit shift, so the shift does not run into the int sign bit.
std::uint32_t CustomerOfSeed(const std::string& seed) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(seed.data(), seed.size(), digest, &length, EVP_sha256(), nullptr);
  return digest[0] | digest[1] << 8 | digest[2] << 16 | std::uint32_t{digest[3]} << 24;
}

TEST_F(Kv520DeviceTest, ExecuteAndAStatusWordTheLibraryDoesNotName) {
  auto object = OpenedObject();
  ASSERT_TRUE(object);
  BStr program(u"0021"), data(u"0020");
  ASSERT_EQ(Verify(object.Get(), kDefaultDevPin, KV_DEV_PIN), S_OK);
  ASSERT_EQ(object->CreateFile(program.Get(), 16, FILE_TYPE_EXE), S_OK);
  ASSERT_EQ(object->CreateFile(data.Get(), 16, FILE_TYPE_DATA), S_OK);
  VariantHolder code, input, output;
  // LCALL 0xFF00, LCALL 0xFF01: a program that ends at once without a response.
  MakeByteArray(code.Get(), Bytes{0x12, 0xFF, 0x00, 0x12, 0xFF, 0x01});
  ASSERT_EQ(object->WriteFile(program.Get(), 0, code.Get(), 6), S_OK);
  MakeByteArray(input.Get(), Pattern(4, 9));
  MakeArray(output.Get(), VT_UI1, 16);
  const Bytes outputBefore = BytesOf(output.Get());
  LONG returned = -1;

  // The dev PIN verified earlier does not satisfy Execute, which needs the user PIN.
  EXPECT_EQ(object->Execute(program.Get(), input.Get(), 4, output.Get(), &returned), Hr(KV_E_USERPIN_NOT_CHECK));
  ASSERT_EQ(Verify(object.Get(), kDefaultUserPin, KV_USER_PIN), S_OK);
  // A data file is refused, and `returned` stays at -1.
  EXPECT_EQ(object->Execute(data.Get(), input.Get(), 4, output.Get(), &returned), Hr(KV_E_FILE_TYPE_MISMATCH));
  EXPECT_EQ(returned, -1);
  // The program runs and answers no bytes: nothing lands in the output array.
  EXPECT_EQ(object->Execute(program.Get(), input.Get(), 4, output.Get(), &returned), S_OK);
  // Success sets `returned` to 0, and the output array keeps its 0, 1, 2, ... filling.
  EXPECT_EQ(returned, 0);
  EXPECT_EQ(BytesOf(output.Get()), outputBefore);

  // An unnamed status word comes back as a failure with the word in its low 16 bits.
  ASSERT_EQ(CustomerOfSeed(kSeedOfCustomerZero), 0u);
  const std::uint32_t customer = Hardware().customer;
  VariantHolder seed;
  MakeByteArray(seed.Get(), BytesOf(kSeedOfCustomerZero));
  const HRESULT hr = object->Control(KV_SET_CUSTOMER_NAME, seed.Get(), static_cast<LONG>(kSeedOfCustomerZero.size()),
                                     nullptr, nullptr);
  // The status word 6F00 sits in the low 16 bits of a failing HRESULT, and the customer number
  // stays unchanged.
  EXPECT_EQ(static_cast<std::uint32_t>(hr), 0x80046F00u);
  EXPECT_TRUE(Failed(hr));
  EXPECT_EQ(Hardware().customer, customer);
  EXPECT_EQ(object->Close(), S_OK);
}

}  // namespace
}  // namespace comshim_test
