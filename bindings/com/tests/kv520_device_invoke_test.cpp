// The KV520 class against kvtokend through IDispatch::Invoke by name, the way a script
// drives it: strings as BSTRs, buffers as arrays or references to them, out-parameters as
// references, and the texts of the results through FormatErrorMessage, byte for byte.
#include <string>

#include "automation/ansi_code_page.h"
#include "comshim_device_fixture.h"

namespace comshim_test {
namespace {

VARIANT BstrArg(const BStr& s) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = s.Get();
  return v;
}

class Kv520DeviceInvokeTest : public ComshimDeviceTest {
 protected:
  void SetUp() override {
    ComshimDeviceTest::SetUp();
    object_ = NewObject();
    ASSERT_TRUE(object_);
  }
  void TearDown() override {
    object_.Reset();
    ComshimDeviceTest::TearDown();
  }

  HRESULT Call(IDispatch* object, const char16_t* name, std::vector<VARIANT> args, VARIANT* result = nullptr) {
    return InvokeByName(object, name, DISPATCH_METHOD, std::move(args), result);
  }
  HRESULT Call(const char16_t* name, std::vector<VARIANT> args, VARIANT* result = nullptr) {
    return Call(object_.Get(), name, std::move(args), result);
  }
  HRESULT Get(const char16_t* name, VARIANT* result) {
    return InvokeByName(object_.Get(), name, DISPATCH_PROPERTYGET, {}, result);
  }
  // Presents a PIN the way a script passes a variable: a reference to its array.
  HRESULT VerifyPin(const std::string& pin, LONG type) {
    VariantHolder array;
    MakeByteArray(array.Get(), BytesOf(pin));
    return Call(u"VerifyPin", {VariantRef(array.Get()), LongArg(type)});
  }
  // The text of a result, through FormatErrorMessage by name, as the GBK bytes it came from.
  std::string TextOf(HRESULT code) {
    VariantHolder text;
    EXPECT_EQ(Call(u"FormatErrorMessage", {LongArg(code)}, text.Get()), S_OK);
    if (text->vt != VT_BSTR) return "<no text>";
    return OleToAnsi(std::u16string_view(text->bstrVal, SysStringLen(text->bstrVal)));
  }

  ComPtr<IKV520> object_;
};

TEST_F(Kv520DeviceInvokeTest, AScriptEnumeratesOpensAndReadsTheProperties) {
  VariantHolder count;
  ASSERT_EQ(Call(u"Enum", {}, count.Get()), S_OK);
  ASSERT_EQ(count->vt, VT_I4);
  EXPECT_EQ(count->lVal, 1);
  ASSERT_EQ(Call(u"Open", {LongArg(0)}), S_OK);

  const auto hardware = Hardware();
  VariantHolder atr, id, version, atrLength;
  ASSERT_EQ(Get(u"Atr", atr.Get()), S_OK);
  ASSERT_EQ(atr->vt, VT_ARRAY | VT_I1);
  EXPECT_EQ(CountSafeArrayElements(atr->parray), 16u);
  EXPECT_EQ(SafeArrayGetElemsize(atr->parray), 1u);
  EXPECT_EQ(BytesOf(atr.Get()), Bytes(hardware.atr.begin(), hardware.atr.end()));
  ASSERT_EQ(Get(u"ID", id.Get()), S_OK);
  ASSERT_EQ(id->vt, VT_ARRAY | VT_I1);
  EXPECT_EQ(BytesOf(id.Get()), Bytes(hardware.serial.begin(), hardware.serial.end()));
  ASSERT_EQ(Get(u"Version", version.Get()), S_OK);
  EXPECT_EQ(version->vt, VT_UI4);
  EXPECT_EQ(version->ulVal, ULONG{hardware.cosMajor} << 8 | hardware.cosMinor);
  ASSERT_EQ(Get(u"AtrLen", atrLength.Get()), S_OK);
  EXPECT_EQ(atrLength->ulVal, 16u);
  EXPECT_EQ(Call(u"Close", {}), S_OK);
}

TEST_F(Kv520DeviceInvokeTest, AScriptWorksWithDirectoriesFilesAndKeys) {
  VariantHolder count;
  ASSERT_EQ(Call(u"Enum", {}, count.Get()), S_OK);
  ASSERT_EQ(Call(u"Open", {LongArg(0)}), S_OK);
  BStr root(u"\\"), dir(u"0001"), dirPath(u"\\0001"), file(u"0101"), empty(u"");

  ASSERT_EQ(Call(u"ChangeDir", {BstrArg(root)}), S_OK);
  ASSERT_EQ(VerifyPin(kDefaultDevPin, KV_DEV_PIN), S_OK);
  ASSERT_EQ(Call(u"CreateDir", {BstrArg(dir), LongArg(3000), LongArg(KV_SUB_DIR)}), S_OK);
  ASSERT_EQ(VerifyPin(kDefaultDevPin, KV_DEV_PIN), S_OK);
  ASSERT_EQ(Call(u"CreateFile", {BstrArg(file), LongArg(16), LongArg(FILE_TYPE_DATA)}), S_OK);
  VariantHolder data;
  MakeByteArray(data.Get(), Pattern(16, 3));
  ASSERT_EQ(Call(u"WriteFile", {BstrArg(file), LongArg(0), *data.Get(), LongArg(16)}), S_OK);
  EXPECT_EQ(StoredFile("\\0001", 0x0101), Pattern(16, 3));

  // Output through a referenced array, the length through a referenced number.
  VariantHolder fileId, info;
  MakeByteArray(fileId.Get(), BytesOf(std::string("0101")));
  MakeArray(info.Get(), VT_UI1, 5);
  LONG returned = -1;
  ASSERT_EQ(Call(u"Control", {LongArg(KV_GET_EF_INFO), VariantRef(fileId.Get()), LongArg(4), VariantRef(info.Get()),
                              LongRef(&returned)}),
            S_OK);
  EXPECT_EQ(returned, 5);
  EXPECT_EQ(BytesOf(info.Get()), (Bytes{0x01, 0x01, 16, 0, FILE_TYPE_DATA}));

  VariantHolder publicKey, privateKey;
  MakeArray(publicKey.Get(), VT_UI1, 140);
  MakeArray(privateKey.Get(), VT_UI1, 340);
  BStr publicId(u"0103"), privateId(u"0104");
  ASSERT_EQ(Call(u"GenerateRsaKey", {LongArg(1024), LongArg(65537), BstrArg(publicId), BstrArg(privateId),
                                     VariantRef(publicKey.Get()), VariantRef(privateKey.Get())}),
            S_OK);
  EXPECT_EQ(BytesOf(publicKey.Get()), StoredFile("\\0001", 0x0103));
  EXPECT_EQ(BytesOf(privateKey.Get()), StoredFile("\\0001", 0x0104));

  // The directory goes with an empty ID, then the object closes its slot.
  ASSERT_EQ(Call(u"EraseDir", {BstrArg(empty)}), S_OK);
  EXPECT_EQ(Call(u"ChangeDir", {BstrArg(dirPath)}), Hr(KV_E_FILE_NOT_FOUND));
  EXPECT_EQ(Call(u"Close", {}), S_OK);
  EXPECT_EQ(Call(u"Close", {}), Hr(KV_E_INVALID_CONTEXT));
}

TEST_F(Kv520DeviceInvokeTest, FailuresComeBackWithTheLibrarysTexts) {
  VariantHolder count;
  ASSERT_EQ(Call(u"Enum", {}, count.Get()), S_OK);
  ASSERT_EQ(Call(u"Open", {LongArg(0)}), S_OK);
  BStr program(u"0021"), publicId(u"0005"), privateId(u"0006"), root(u"\\");

  // A wrong PIN: the tries left in the code and in the text.
  const HRESULT wrongPin = VerifyPin("wrongpin", KV_USER_PIN);
  EXPECT_EQ(wrongPin, Hr(KV_E_INCORRECT_PIN + 14));
  EXPECT_EQ(TextOf(wrongPin),
            "\xC3\xDC\xC2\xEB\xB4\xED\xCE\xF3,\xCA\xA3\xD3\xE0\xB4\xCE\xCA\xFD" "14");  // 密码错误,剩余次数14

  // An output array one byte short.
  VariantHolder serial;
  MakeArray(serial.Get(), VT_UI1, 7);
  LONG returned = -1;
  const HRESULT shortArray =
      Call(u"Control", {LongArg(KV_GET_SERIAL_NUMBER), VARIANT{}, LongArg(0), *serial.Get(), LongRef(&returned)});
  EXPECT_EQ(shortArray, Hr(KV_E_INVALID_PARAMETER));
  EXPECT_EQ(TextOf(shortArray), "\xB2\xCE\xCA\xFD\xB4\xED\xCE\xF3");  // 参数错误

  // A public-key array of 100 bytes for a 1024-bit pair.
  ASSERT_EQ(VerifyPin(kDefaultDevPin, KV_DEV_PIN), S_OK);
  VariantHolder publicKey, privateKey;
  MakeArray(publicKey.Get(), VT_UI1, 100);
  MakeArray(privateKey.Get(), VT_UI1, 340);
  const HRESULT smallKey = Call(u"GenerateRsaKey", {LongArg(1024), LongArg(65537), BstrArg(publicId),
                                                    BstrArg(privateId), VariantRef(publicKey.Get()),
                                                    VariantRef(privateKey.Get())});
  EXPECT_EQ(smallKey, Hr(KV_E_INSUFFICIENT_BUFFER));
  EXPECT_EQ(TextOf(smallKey), "\xBB\xBA\xB3\xE5\xC7\xF8\xBF\xD5\xBC\xE4\xB2\xBB\xD7\xE3");  // 缓冲区空间不足
  EXPECT_EQ(StoredFile("\\", 0x0005), std::nullopt);

  // Execute of a file that is no program.
  ASSERT_EQ(Call(u"CreateFile", {BstrArg(program), LongArg(16), LongArg(FILE_TYPE_DATA)}), S_OK);
  ASSERT_EQ(VerifyPin(kDefaultUserPin, KV_USER_PIN), S_OK);
  VariantHolder input, output, outLength;
  MakeByteArray(input.Get(), Pattern(4, 1));
  MakeArray(output.Get(), VT_UI1, 16);
  const HRESULT execute = Call(u"Execute", {BstrArg(program), *input.Get(), LongArg(4), VariantRef(output.Get()),
                                            VariantRef(outLength.Get())});
  EXPECT_EQ(execute, Hr(KV_E_FILE_TYPE_MISMATCH));
  EXPECT_EQ(TextOf(execute), "\xCE\xC4\xBC\xFE\xC0\xE0\xD0\xCD\xB2\xBB\xC6\xA5\xC5\xE4");  // 文件类型不匹配

  // A status word the library does not name: a failure all the same.
  ASSERT_EQ(Call(u"ChangeDir", {BstrArg(root)}), S_OK);
  ASSERT_EQ(VerifyPin(kDefaultDevPin, KV_DEV_PIN), S_OK);
  VariantHolder seed;
  MakeByteArray(seed.Get(), BytesOf(kSeedOfCustomerZero));
  const HRESULT statusWord = Call(u"Control", {LongArg(KV_SET_CUSTOMER_NAME), *seed.Get(),
                                               LongArg(static_cast<LONG>(kSeedOfCustomerZero.size())), VARIANT{},
                                               LongRef(&returned)});
  EXPECT_EQ(static_cast<std::uint32_t>(statusWord), 0x80046F00u);

  // A second object on the open slot, and one that was never opened.
  ComPtr<IKV520> second = NewObject(), fresh = NewObject();
  const HRESULT opened = Call(second.Get(), u"Open", {LongArg(0)});
  EXPECT_EQ(opened, Hr(KV_E_ALREADY_OPENED));
  EXPECT_EQ(TextOf(opened), "\xBF\xA8\xD2\xD1\xBE\xAD\xB1\xBB\xB4\xF2\xBF\xAA");  // 卡已经被打开
  const HRESULT unopened = Call(fresh.Get(), u"ChangeDir", {BstrArg(root)});
  EXPECT_EQ(unopened, Hr(KV_E_INVALID_CONTEXT));
  EXPECT_EQ(TextOf(unopened), "KVContext \xB2\xCE\xCA\xFD\xB4\xED\xCE\xF3");  // KVContext 参数错误

  EXPECT_EQ(Call(second.Get(), u"Close", {}), S_OK);
  EXPECT_EQ(Call(u"Close", {}), Hr(KV_E_INVALID_CONTEXT));
}

}  // namespace
}  // namespace comshim_test
