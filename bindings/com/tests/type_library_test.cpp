// The type information a client reads from a KV520 object: the library, the class, the
// dual interface with its dispatch identifiers and vtable slots, and every enumeration with
// its help strings.
#include <cstring>

#include "comshim_client.h"

namespace comshim_test {
namespace {

// Each test starts from a new object: its interface type information comes from IDispatch, and the
// library is reached through it. The index 1 checked below is the interface's position in the
// library, right after the class.
class TypeLibraryTest : public ComshimTest {
 protected:
  void SetUp() override {
    ComshimTest::SetUp();
    object_ = NewObject();
    ASSERT_TRUE(object_);
    ASSERT_EQ(object_->GetTypeInfo(0, 0x409, interfaceInfo_.Put()), S_OK);
    // The index is seeded with 99, so the check proves that the call wrote it.
    UINT index = 99;
    ASSERT_EQ(interfaceInfo_->GetContainingTypeLib(lib_.Put(), &index), S_OK);
    EXPECT_EQ(index, 1u);
  }
  void TearDown() override {
    // The references are released here, before the base fixture's TearDown runs, so none of them
    // outlives it.
    object_.Reset();
    interfaceInfo_.Reset();
    lib_.Reset();
    ComshimTest::TearDown();
  }

  // Name and help string (UTF-8) of a member of a type, checking that the GBK bytes the
  // type information stores are those of the same text.
  std::pair<std::string, std::string> Doc(ITypeInfo* info, MEMBERID memid) {
    BStr name, help;
    EXPECT_EQ(info->GetDocumentation(memid, name.Put(), help.Put()), S_OK);
    const char* gbk = nullptr;
    EXPECT_EQ(info->GetHelpStringBytes(memid, &gbk), S_OK);
    const std::string helpUtf8 = Utf8Of(help.Get());
    // A null pointer is compared as an empty string, so a missing GBK form fails the check instead
    // of crashing.
    EXPECT_EQ(std::string(gbk ? gbk : ""), Gbk(helpUtf8.c_str()));
    return {Utf8Of(name.Get()), helpUtf8};
  }

  // EXPECT rather than ASSERT, because ASSERT needs a void function; on failure the returned
  // pointer is left as the failed call left it.
  ComPtr<ITypeInfo> TypeAt(UINT index) {
    ComPtr<ITypeInfo> info;
    EXPECT_EQ(lib_->GetTypeInfo(index, info.Put()), S_OK);
    return info;
  }

  ComPtr<IKV520> object_;
  ComPtr<ITypeInfo> interfaceInfo_;
  ComPtr<ITypeLib> lib_;
};

TEST_F(TypeLibraryTest, LibraryHoldsTheClassTheInterfaceAndSixEnumerations) {
  const TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib_->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, LIBID_ComshimLib);
  EXPECT_EQ(attr->lcid, 0x409u);
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  BStr name, help;
  ASSERT_EQ(lib_->GetDocumentation(-1, name.Put(), help.Put()), S_OK);
  EXPECT_EQ(Utf8Of(name.Get()), "ComshimLib");
  EXPECT_EQ(Utf8Of(help.Get()), "Comshim 1.0 Type Library");

  struct Entry {
    const char* name;
    TYPEKIND kind;
    const char* help;
  };
  const Entry expected[] = {
      {"KV520", TKIND_COCLASS, "KV520 Class"},
      {"IKV520", TKIND_DISPATCH, "IKV520 Interface"},
      {"KV_CONTROL_TYPE", TKIND_ENUM, "KV520设备控制类型"},
      {"KV_DIR_TYPE", TKIND_ENUM, "KV520目录类型"},
      {"KV_PIN_TYPE", TKIND_ENUM, "KV520 PIN类型"},
      {"KV_FILE_TYPE", TKIND_ENUM, "KV520文件类型"},
      {"KV_ERROR_TYPE", TKIND_ENUM, "KV520错误类型"},
      {"KV_TOKEN_TYPE", TKIND_ENUM, "KV520硬件设备类型"},
  };
  // Eight types in a fixed order: the class at 0, the interface at 1 and the six enumerations at 2
  // to 7, the indices that ExpectEnumeration uses later.
  ASSERT_EQ(lib_->GetTypeInfoCount(), std::size(expected));
  for (UINT i = 0; i < std::size(expected); ++i) {
    TYPEKIND kind{};
    ASSERT_EQ(lib_->GetTypeInfoType(i, &kind), S_OK);
    EXPECT_EQ(kind, expected[i].kind) << i;
    auto info = TypeAt(i);
    EXPECT_EQ(Doc(info.Get(), MEMBERID_NIL), std::make_pair(std::string(expected[i].name), std::string(expected[i].help)));
  }
  ComPtr<ITypeInfo> none;
  // Index 8 is one past the last type.
  EXPECT_EQ(lib_->GetTypeInfo(8, none.Put()), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(lib_->GetTypeInfoOfGuid(GUID_NULL, none.Put()), TYPE_E_ELEMENTNOTFOUND);
}

TEST_F(TypeLibraryTest, ClassIsCreatableAndImplementsTheDualInterface) {
  ComPtr<ITypeInfo> cls;
  ASSERT_EQ(lib_->GetTypeInfoOfGuid(CLSID_KV520, cls.Put()), S_OK);
  const TYPEATTR* attr = nullptr;
  ASSERT_EQ(cls->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCANCREATE);
  ASSERT_EQ(attr->cImplTypes, 1);
  HREFTYPE ref = 0;
  ASSERT_EQ(cls->GetRefTypeOfImplType(0, &ref), S_OK);
  ComPtr<ITypeInfo> implemented;
  ASSERT_EQ(cls->GetRefTypeInfo(ref, implemented.Put()), S_OK);
  // The pointers are compared directly, so the class must return the very ITypeInfo object the
  // fixture got from the interface, not an equal copy.
  EXPECT_EQ(implemented.Get(), interfaceInfo_.Get());
  EXPECT_EQ(cls->GetRefTypeOfImplType(1, &ref), TYPE_E_ELEMENTNOTFOUND);

  ASSERT_EQ(interfaceInfo_->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, IID_IKV520);
  // All three flags must be set; other flags in wTypeFlags are masked off.
  EXPECT_EQ(attr->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FNONEXTENSIBLE),
            TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FNONEXTENSIBLE);
  EXPECT_EQ(attr->cFuncs, 19);
  // 26 slots: the 3 of IUnknown and the 4 of IDispatch make 7, plus the interface's 19 functions.
  EXPECT_EQ(attr->cbSizeVft, 26 * sizeof(void*));
}

TEST_F(TypeLibraryTest, InterfaceMembersHaveTheirDispatchIdsParametersAndHelpStrings) {
  struct Member {
    const char* name;
    INVOKEKIND kind;
    std::vector<std::pair<const char*, USHORT>> params;
  };
  // Flag sets as the type information stores them; a retval parameter is out plus retval, without
  // in.
  constexpr USHORT in = PARAMFLAG_FIN, out = PARAMFLAG_FOUT, inOut = PARAMFLAG_FIN | PARAMFLAG_FOUT,
                   retval = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
  // The members are listed in declaration order: the member at index i has dispatch id i + 1 and
  // vtable slot 7 + i, right after the seven IUnknown and IDispatch slots.
  const Member members[] = {
      {"Enum", INVOKE_FUNC, {{"dwDevCount", retval}}},
      {"Open", INVOKE_FUNC, {{"dwDevIndex", in}}},
      {"Close", INVOKE_FUNC, {}},
      {"Control", INVOKE_FUNC,
       {{"dwCtrlCode", in}, {"InBuffer", in}, {"dwInBufLen", in}, {"OutBuffer", inOut}, {"pdwBytesReturn", out}}},
      {"CreateDir", INVOKE_FUNC, {{"bstrFileID", in}, {"dwDirSize", in}, {"dirCreateType", in}}},
      {"ChangeDir", INVOKE_FUNC, {{"bstrDirPath", in}}},
      {"EraseDir", INVOKE_FUNC, {{"bstrSubDirID", in}}},
      {"VerifyPin", INVOKE_FUNC, {{"PinValue", in}, {"pinType", in}}},
      {"ChangePin", INVOKE_FUNC, {{"OldPinValue", in}, {"NewPinValue", in}, {"pinType", in}, {"dwNewTryCount", in}}},
      {"WriteFile", INVOKE_FUNC, {{"bstrFileID", in}, {"dwOffset", in}, {"FileData", in}, {"dwDataLen", in}}},
      {"Execute", INVOKE_FUNC,
       {{"bstrFileID", in}, {"InBuffer", in}, {"dwInBufSize", in}, {"OutBuffer", inOut}, {"pdwBytesReturn", out}}},
      {"CreateFile", INVOKE_FUNC, {{"bstrFileID", in}, {"dwFileSize", in}, {"fileType", in}}},
      {"GenerateRsaKey", INVOKE_FUNC,
       {{"dwBits", in},
        {"dwExp", in},
        {"bstrPubKeyFileID", in},
        {"bstrPriKeyFileID", in},
        {"PubKeyData", inOut},
        {"PriKeyData", inOut}}},
      {"FormatErrorMessage", INVOKE_FUNC, {{"dwErrorCode", in}, {"pErrorMsg", retval}}},
      {"Version", INVOKE_PROPERTYGET, {{"pVal", retval}}},
      {"Customer", INVOKE_PROPERTYGET, {{"pVal", retval}}},
      {"Atr", INVOKE_PROPERTYGET, {{"pVal", retval}}},
      {"ID", INVOKE_PROPERTYGET, {{"pVal", retval}}},
      {"AtrLen", INVOKE_PROPERTYGET, {{"pVal", retval}}},
  };
  for (UINT i = 0; i < std::size(members); ++i) {
    const Member& m = members[i];
    const FUNCDESC* f = nullptr;
    ASSERT_EQ(interfaceInfo_->GetFuncDesc(i, &f), S_OK);
    // Worked example: Enum at index 0 gets id 1 and offset 7 * 8 = 56 bytes with 8-byte pointers;
    // AtrLen at index 18 gets id 19 and slot 25, the last of the 26.
    const DISPID id = static_cast<DISPID>(i + 1);
    EXPECT_EQ(f->memid, id) << m.name;
    EXPECT_EQ(f->invkind, m.kind) << m.name;
    EXPECT_EQ(f->oVft, static_cast<SHORT>((7 + i) * sizeof(void*))) << m.name;
    EXPECT_EQ(f->returnType, VT_HRESULT);
    // Every member's help string is "method " or "property " followed by its name.
    const std::string help = std::string(m.kind == INVOKE_FUNC ? "method " : "property ") + m.name;
    EXPECT_EQ(Doc(interfaceInfo_.Get(), id), std::make_pair(std::string(m.name), help));
    // DispIdOf looks the name up through the object, so the dispatch ids the object gives must
    // match those of its type information.
    EXPECT_EQ(DispIdOf(object_.Get(), std::u16string(m.name, m.name + std::strlen(m.name)).c_str()), id);

    ASSERT_EQ(static_cast<size_t>(f->cParams), m.params.size()) << m.name;
    // Eight entries are enough, since the largest member, GenerateRsaKey, needs its name and six
    // parameters: seven.
    BSTR names[8] = {};
    UINT count = 0;
    ASSERT_EQ(interfaceInfo_->GetNames(id, names, 8, &count), S_OK);
    // The member's own name comes first, so the count is the number of parameters plus one.
    ASSERT_EQ(count, m.params.size() + 1);
    EXPECT_EQ(Utf8Of(names[0]), m.name);
    for (size_t p = 0; p < m.params.size(); ++p) {
      EXPECT_EQ(Utf8Of(names[p + 1]), m.params[p].first) << m.name;
      EXPECT_EQ(f->params[p].flags, m.params[p].second) << m.name << " " << m.params[p].first;
    }
    // GetNames allocates each BSTR, and the caller must free them.
    for (UINT n = 0; n < count; ++n) SysFreeString(names[n]);
  }
  const FUNCDESC* f = nullptr;
  // Index 19 is one past the last function.
  EXPECT_EQ(interfaceInfo_->GetFuncDesc(19, &f), TYPE_E_ELEMENTNOTFOUND);
}

TEST_F(TypeLibraryTest, EnumerationParametersNameTheirEnumeration) {
  struct Case {
    DISPID member;
    int param;
    const char* enumeration;
  };
  // Parameter positions count from 0; the function index is the dispatch id minus 1, following the
  // numbering above.
  const Case cases[] = {{DISPID_KV520_Control, 0, "KV_CONTROL_TYPE"},
                        {DISPID_KV520_CreateDir, 2, "KV_DIR_TYPE"},
                        {DISPID_KV520_VerifyPin, 1, "KV_PIN_TYPE"},
                        {DISPID_KV520_ChangePin, 2, "KV_PIN_TYPE"},
                        {DISPID_KV520_CreateFile, 2, "KV_FILE_TYPE"}};
  for (const Case& c : cases) {
    const FUNCDESC* f = nullptr;
    ASSERT_EQ(interfaceInfo_->GetFuncDesc(c.member - 1, &f), S_OK);
    const TYPEDESC& type = f->params[c.param].type;
    // An enumeration-typed parameter is VT_USERDEFINED, and its hreftype is resolved through the
    // interface that declares the parameter.
    ASSERT_EQ(type.vt, VT_USERDEFINED);
    ComPtr<ITypeInfo> enumeration;
    ASSERT_EQ(interfaceInfo_->GetRefTypeInfo(type.hreftype, enumeration.Put()), S_OK);
    EXPECT_EQ(Doc(enumeration.Get(), MEMBERID_NIL).first, c.enumeration);
  }
}

struct EnumMember {
  const char* name;
  std::uint32_t value;
  const char* help;
};

// index is the enumeration's position in the library; the expected members must be listed in the
// order the type stores them.
void ExpectEnumeration(ITypeLib* lib, UINT index, const std::vector<EnumMember>& expected) {
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(lib->GetTypeInfo(index, info.Put()), S_OK);
  const TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  // The enumerations carry no GUID of their own.
  EXPECT_EQ(attr->guid, GUID_NULL);
  ASSERT_EQ(attr->cVars, expected.size());
  for (UINT i = 0; i < expected.size(); ++i) {
    const VARDESC* v = nullptr;
    ASSERT_EQ(info->GetVarDesc(i, &v), S_OK);
    // Both sides are compared as 32-bit unsigned numbers, so entries such as 0xF0000001 and
    // 0xFFFFFFFF match whatever signed form the description holds.
    EXPECT_EQ(static_cast<std::uint32_t>(v->value), expected[i].value) << expected[i].name;
    BStr name, help;
    ASSERT_EQ(info->GetDocumentation(v->memid, name.Put(), help.Put()), S_OK);
    EXPECT_EQ(Utf8Of(name.Get()), expected[i].name);
    EXPECT_EQ(Utf8Of(help.Get()), expected[i].help) << expected[i].name;
    const char* gbk = nullptr;
    ASSERT_EQ(info->GetHelpStringBytes(v->memid, &gbk), S_OK);
    // The stored GBK bytes must encode the same text as the UTF-8 help string.
    EXPECT_EQ(std::string(gbk), Gbk(expected[i].help)) << expected[i].name;
    // Members are found by name too.
    std::u16string wide(expected[i].name, expected[i].name + std::strlen(expected[i].name));
    LPOLESTR names[] = {wide.data()};
    MEMBERID id = 0;
    // Names resolve through the enumeration's own type information to the member id its
    // description gives.
    EXPECT_EQ(info->GetIDsOfNames(names, 1, &id), S_OK);
    EXPECT_EQ(id, v->memid);
  }
}

TEST_F(TypeLibraryTest, EnumerationsCarryEveryMemberWithItsHelpString) {
  // Indices 2 to 7 follow the library order checked in the first test.
  ExpectEnumeration(lib_.Get(), 2,
                    {{"KV_LED_UP", 1, "LED灯亮"},
                     {"KV_LED_DOWN", 2, "LED灯灭"},
                     {"KV_LED_WINK", 3, "LED灯闪烁"},
                     {"KV_GET_DEVICE_TYPE", 0x11, "获得设备类型"},
                     {"KV_GET_SERIAL_NUMBER", 0x12, "获取硬件序列号"},
                     {"KV_GET_DEVICE_USABLE_SPACE", 0x13, "获得设备空间大小"},
                     {"KV_GET_DEVICE_ATR", 0x14, "获得设备ATR"},
                     {"KV_GET_CUSTOMER_NAME", 0x15, "获得客户号"},
                     {"KV_GET_MANUFACTURE_DATE", 0x16, "获得生产日期"},
                     {"KV_GET_DF_AVAILABLE_SPACE", 0x17, "获得当前目录的剩余空间"},
                     {"KV_GET_EF_INFO", 0x18, "获得指定文件信息"},
                     {"KV_GET_COS_VERSION", 0x19, "获得COS版本信息"},
                     {"KV_GET_CURRENT_TIME", 0x20, "获得锁内时钟芯片时间"},
                     {"KV_SET_DEVICE_ATR", 0x21, "设置设备ATR"},
                     {"KV_SET_DEVICE_TYPE", 0x22, "设置卡类型"},
                     {"KV_SET_CUSTOMER_NAME", 0x24, "由种子产生客户号"},
                     {"KV_RESET_DEVICE", 0x31, "复位设备"}});
  ExpectEnumeration(lib_.Get(), 3, {{"KV_ROOT_DIR", 0, "根目录"}, {"KV_SUB_DIR", 1, "子目录"}});
  ExpectEnumeration(lib_.Get(), 4, {{"KV_USER_PIN", 0, "用户PIN"}, {"KV_DEV_PIN", 1, "开发商PIN"}});
  ExpectEnumeration(lib_.Get(), 5,
                    {{"FILE_TYPE_EXE", 0, "可执行文件"},
                     {"FILE_TYPE_DATA", 1, "数据文件"},
                     {"FILE_TYPE_RSA_PUBLIC", 2, "RSA 公钥文件"},
                     {"FILE_TYPE_RSA_PRIVATE", 3, "RSA 私钥文件"},
                     {"FILE_TYPE_INTERNAL_EXE", 4, "可执行文件(不可读写)"}});
  ExpectEnumeration(lib_.Get(), 6,
                    {{"KV_S_SUCCESS", 0, "操作成功"},
                     {"KV_E_KEY_REMOVED", 0xF0000001, "设备未连接，或者被移除"},
                     {"KV_E_INVALID_PARAMETER", 0xF0000002, "参数错误"},
                     {"KV_E_COMM_ERROR", 0xF0000003, "通讯错误，例如数据传输超时"},
                     {"KV_E_INSUFFICIENT_BUFFER", 0xF0000004, "缓冲区空间不足"},
                     {"KV_E_NO_LIST", 0xF0000005, "没有找到设备列表"},
                     {"KV_E_DEVPIN_NOT_CHECK", 0xF0000006, "开发商口令没有验证"},
                     {"KV_E_USERPIN_NOT_CHECK", 0xF0000007, "用户口令没有验证"},
                     {"KV_E_RSA_FILE_FORMAT_ERROR", 0xF0000008, "RSA文件格式错误"},
                     {"KV_E_DIR_NOT_FOUND", 0xF0000009, "目录没有找到"},
                     {"KV_E_ACCESS_DENIED", 0xF000000A, "访问被拒绝"},
                     {"KV_E_ALREADY_INITIALIZED", 0xF000000B, "产品已经初始化"},
                     {"KV_E_INCORRECT_PIN", 0xF0000C00, "密码不正确"},
                     {"KV_E_DF_SIZE", 0xF000000D, "指定的目录空间大小不够"},
                     {"KV_E_FILE_EXISTED", 0xF000000E, "文件已存在"},
                     {"KV_E_UNSUPPORTED", 0xF000000F, "功能不支持或尚未建立文件系统"},
                     {"KV_E_FILE_NOT_FOUND", 0xF0000010, "未找到指定的文件"},
                     {"KV_E_ALREADY_OPENED", 0xF0000011, "卡已经被打开"},
                     {"KV_E_DIRECTORY_EXIST", 0xF0000012, "目录已存在"},
                     {"KV_E_CODE_RANGE", 0xF0000013, "虚拟机内存地址溢出"},
                     {"KV_E_INVALID_POINTER", 0xF0000014, "虚拟机错误的指针"},
                     {"KV_E_GENERAL_FILESYSTEM", 0xF0000015, "常规文件系统错误"},
                     {"KV_E_OFFSET_BEYOND", 0xF0000016, "文件偏移量超出文件大小"},
                     {"KV_E_FILE_TYPE_MISMATCH", 0xF0000017, "文件类型不匹配"},
                     {"KV_E_PIN_BLOCKED", 0xF0000018, "PIN码锁死"},
                     {"KV_E_INVALID_CONTEXT", 0xF0000019, "KVContext 参数错误"},
                     {"KV_E_ERROR_UNKNOWN", 0xFFFFFFFF, "未知错误"}});
  ExpectEnumeration(lib_.Get(), 7,
                    {{"KV_TOKEN_TYPE_PKI", 1, "身份认证锁类型"},
                     {"KV_TOKEN_TYPE_DONGLE", 2, "加密锁类型"},
                     {"KV_TOKEN_TYPE_EMPTY", 4, "空锁类型"}});
}

// Lookup ignores case. Given several names, the first is a member and the rest are its parameters,
// so DWERRORCODE gets its position, 0.
TEST_F(TypeLibraryTest, NamesAreFoundWithoutRegardToCase) {
  std::u16string member = u"formaterrormessage", param = u"DWERRORCODE", unknown = u"NoSuchName";
  LPOLESTR names[] = {member.data(), param.data(), unknown.data()};
  DISPID ids[3] = {};
  EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, names, 2, 0, ids), S_OK);
  EXPECT_EQ(ids[0], DISPID_KV520_FormatErrorMessage);
  EXPECT_EQ(ids[1], 0);
  // If any name is unknown, the call fails as a whole, and the unknown name's slot gets
  // DISPID_UNKNOWN.
  EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[2], DISPID_UNKNOWN);
  LPOLESTR onlyUnknown[] = {unknown.data()};
  EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, onlyUnknown, 1, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
  // Only IID_NULL is accepted as the interface argument; even the interface's own IID is refused.
  EXPECT_EQ(object_->GetIDsOfNames(IID_IKV520, names, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
}

// A C client calls through the vtable by the offsets the type information gives.
TEST_F(TypeLibraryTest, VtableOffsetsReachTheMembersTheyDescribe) {
  // The first pointer-sized word of the object is its vtable pointer.
  void** vtable = *reinterpret_cast<void***>(object_.Get());
  const FUNCDESC* f = nullptr;

  ASSERT_EQ(interfaceInfo_->GetFuncDesc(DISPID_KV520_AtrLen - 1, &f), S_OK);
  using GetULong = HRESULT (*)(IKV520*, ULONG*);
  ULONG atrLen = 1234;
  // The slot is oVft divided by the pointer size, slot 25 for AtrLen. atrLen is seeded with 1234,
  // so reading 0 shows the call wrote it; the new object has opened nothing.
  EXPECT_EQ(reinterpret_cast<GetULong>(vtable[f->oVft / sizeof(void*)])(object_.Get(), &atrLen), S_OK);
  EXPECT_EQ(atrLen, 0u);

  ASSERT_EQ(interfaceInfo_->GetFuncDesc(DISPID_KV520_FormatErrorMessage - 1, &f), S_OK);
  using Format = HRESULT (*)(IKV520*, LONG, BSTR*);
  BStr text;
  // Through the vtable the code is passed as a LONG, so 0xF0000011 arrives as a negative number,
  // and the text returned is the help string of KV_E_ALREADY_OPENED from the error enumeration.
  EXPECT_EQ(reinterpret_cast<Format>(vtable[f->oVft / sizeof(void*)])(
                object_.Get(), static_cast<LONG>(KV_E_ALREADY_OPENED), text.Put()),
            S_OK);
  EXPECT_EQ(Utf8Of(text.Get()), "卡已经被打开");
}

}  // namespace
}  // namespace comshim_test
