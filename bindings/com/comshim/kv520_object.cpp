// CKV520: object lifetime and the IKV520 members over the device library.
#include "comshim/kv520_object.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "automation/ansi_code_page.h"
#include "comshim/client_buffers.h"
#include "comshim/kv520_type_library.h"
#include "comshim/result_codes.h"

namespace kv::com {
namespace {

// A context that names no slot: device calls on it fail with KV_E_INVALID_CONTEXT.
constexpr std::uint32_t kNoSlot = 0x80;

// Every refused client buffer is reported with this code, so a caller cannot tell it apart from a
// parameter error raised by the library itself.
const HRESULT kInvalidParameter = ResultFromLibraryCode(KV_E_INVALID_PARAMETER);

// A BSTR as the library's 8-bit text; a null BSTR stays null.
class AnsiArgument {
 public:
  // `null_` keeps a null BSTR apart from an empty one. Non-null text is converted to the 8-bit
  // code page.
  explicit AnsiArgument(BSTR text) : null_(text == nullptr) {
    if (!null_) text_ = OleToAnsi(std::u16string_view(text, SysStringLen(text)));
  }
  // The pointer lives as long as this object, so an AnsiArgument must outlast the library call
  // that uses it; the locals below do.
  const char* Get() const { return null_ ? nullptr : text_.c_str(); }
  // True for null, for zero length, and for text whose first character is NUL.
  bool Empty() const { return null_ || text_.empty() || text_[0] == '\0'; }

 private:
  bool null_;
  std::string text_;
};

// The library writes 32-bit unsigned lengths where the interface has LONGs.
std::uint32_t* AsLength(LONG* p) { return reinterpret_cast<std::uint32_t*>(p); }

}  // namespace

// The object starts with no references. The QueryInterface on `own_` takes the first one, and only
// then does ownership pass to the COM references. If that call fails, the unique_ptr deletes the
// object, which also drops its module lock.
HRESULT CKV520::Create(IUnknown* outer, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (outer != nullptr && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  auto object = std::make_unique<CKV520>(outer);
  HRESULT hr = object->own_.QueryInterface(riid, ppv);
  if (Succeeded(hr)) object.release();  // its references own it from here on
  return hr;
}

// `controlling_` is the aggregator when there is one, else the object's own unknown, so the IKV520
// IUnknown methods go there. `moduleLock_` holds the module for the object's whole life. The slot
// index starts as kNoSlot, leaving the context unusable until Open.
CKV520::CKV520(IUnknown* outer) : controlling_(outer != nullptr ? outer : &own_), moduleLock_(ComshimModuleLocks()) {
  context_.dwIndex = kNoSlot;
}

// IID_IUnknown returns this inner unknown, not the delegating one; an aggregator needs that to
// control the object's lifetime. IDispatch and IKV520 share one pointer, the object itself.
HRESULT CKV520::OwnUnknown::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown) {
    *ppv = static_cast<IUnknown*>(this);
  } else if (riid == IID_IDispatch || riid == IID_IKV520) {
    *ppv = static_cast<IKV520*>(&self_);
  } else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The AddRef goes through the returned pointer. For IKV520 it therefore reaches the controlling
  // unknown, which is the aggregator's count when aggregated.
  static_cast<IUnknown*>(*ppv)->AddRef();
  return S_OK;
}

// One count shared by every interface handed out through this unknown.
ULONG CKV520::OwnUnknown::AddRef() { return ++self_.references_; }

ULONG CKV520::OwnUnknown::Release() {
  const ULONG left = --self_.references_;
  // The object is deleted at the end of this statement. `left` is a local, so it can still be
  // returned; deletion also releases the module lock.
  if (left == 0) std::unique_ptr<CKV520> dying(&self_);
  return left;
}

// Passing no array asks only for the count. For example, two tokens give count 2 with
// KV_E_INSUFFICIENT_BUFFER, which becomes success. On other failures the count is still stored as
// the library left it, starting from 0.
HRESULT CKV520::Enum(LONG* dwDevCount) {
  if (dwDevCount == nullptr) return E_POINTER;
  std::uint32_t count = 0;
  std::uint32_t code = KVEnum(nullptr, &count);
  // Without an array the library reports the tokens it found as a too-small buffer.
  if (code == KV_E_INSUFFICIENT_BUFFER) code = KV_S_SUCCESS;
  *dwDevCount = static_cast<LONG>(count);
  return ResultFromLibraryCode(code);
}

// The whole context is reset first, so nothing from an earlier open (ATR, version, customer)
// remains. A negative index becomes a large unsigned one.
HRESULT CKV520::Open(LONG dwDevIndex) {
  context_ = KVContext{};
  context_.dwIndex = static_cast<std::uint32_t>(dwDevIndex);
  return ResultFromLibraryCode(KVOpen(&context_));
}

HRESULT CKV520::Close() { return ResultFromLibraryCode(KVClose(&context_)); }

// The input length must fit the input array. The output capacity is the output array's element
// count, since the client gives no output length. The buffers stay locked until the function
// returns, which covers the library call.
HRESULT CKV520::Control(LONG dwCtrlCode, VARIANT* InBuffer, LONG dwInBufLen, VARIANT* OutBuffer,
                        LONG* pdwBytesReturn) {
  ClientByteBuffer input, output;
  // The output is only looked at after the input has passed both checks.
  if (!input.Attach(InBuffer) || !input.Holds(dwInBufLen) || !output.Attach(OutBuffer)) return kInvalidParameter;
  return ResultFromLibraryCode(KVControl(&context_, static_cast<std::uint32_t>(dwCtrlCode), input.Data(),
                                         static_cast<std::uint32_t>(dwInBufLen), output.Data(), output.Count(),
                                         AsLength(pdwBytesReturn)));
}

// A null BSTR reaches the library as a null ID.
HRESULT CKV520::CreateDir(BSTR bstrFileID, LONG dwDirSize, LONG dirCreateType) {
  AnsiArgument id(bstrFileID);
  return ResultFromLibraryCode(KVCreateDir(&context_, id.Get(), static_cast<std::uint32_t>(dwDirSize),
                                           static_cast<std::uint32_t>(dirCreateType)));
}

HRESULT CKV520::ChangeDir(BSTR bstrDirPath) {
  AnsiArgument path(bstrDirPath);
  return ResultFromLibraryCode(KVChangeDir(&context_, path.Get()));
}

HRESULT CKV520::EraseDir(BSTR bstrSubDirID) {
  AnsiArgument sub(bstrSubDirID);
  // Null and empty IDs both reach the library as null.
  return ResultFromLibraryCode(KVEraseDir(&context_, sub.Empty() ? nullptr : sub.Get()));
}

// There is no separate length: the PIN length is the whole array, so an 8-element array sends 8
// bytes.
HRESULT CKV520::VerifyPin(VARIANT* PinValue, LONG pinType) {
  ClientByteBuffer pin;
  if (!pin.Attach(PinValue)) return kInvalidParameter;
  return ResultFromLibraryCode(KVVerifyPin(&context_, pin.Data(), pin.Count(), static_cast<std::uint32_t>(pinType)));
}

// Both PIN lengths are their arrays' element counts; either PIN may be absent, giving null data
// and length 0.
HRESULT CKV520::ChangePin(VARIANT* OldPinValue, VARIANT* NewPinValue, LONG pinType, LONG dwNewTryCount) {
  ClientByteBuffer oldPin, newPin;
  if (!oldPin.Attach(OldPinValue) || !newPin.Attach(NewPinValue)) return kInvalidParameter;
  return ResultFromLibraryCode(KVChangePin(&context_, oldPin.Data(), oldPin.Count(), newPin.Data(), newPin.Count(),
                                           static_cast<std::uint32_t>(pinType),
                                           static_cast<std::uint32_t>(dwNewTryCount)));
}

// The stated length must fit the array. A negative offset becomes a large unsigned one.
HRESULT CKV520::WriteFile(BSTR bstrFileID, LONG dwOffset, VARIANT* FileData, LONG dwDataLen) {
  ClientByteBuffer data;
  if (!data.Attach(FileData) || !data.Holds(dwDataLen)) return kInvalidParameter;
  AnsiArgument id(bstrFileID);
  return ResultFromLibraryCode(KVWriteFile(&context_, id.Get(), static_cast<std::uint32_t>(dwOffset), data.Data(),
                                           static_cast<std::uint32_t>(dwDataLen)));
}

HRESULT CKV520::Execute(BSTR bstrFileID, VARIANT* InBuffer, LONG dwInBufSize, VARIANT* OutBuffer,
                        LONG* pdwBytesReturn) {
  ClientByteBuffer input, output;
  if (!input.Attach(InBuffer) || !input.Holds(dwInBufSize) || !output.Attach(OutBuffer)) return kInvalidParameter;
  AnsiArgument id(bstrFileID);
  return ResultFromLibraryCode(KVExecute(&context_, id.Get(), input.Data(), static_cast<std::uint32_t>(dwInBufSize),
                                         output.Data(), output.Count(), AsLength(pdwBytesReturn)));
}

HRESULT CKV520::CreateFile(BSTR bstrFileID, LONG dwFileSize, LONG fileType) {
  AnsiArgument id(bstrFileID);
  return ResultFromLibraryCode(KVCreateFile(&context_, id.Get(), static_cast<std::uint32_t>(dwFileSize),
                                            static_cast<std::uint32_t>(fileType)));
}

// Each key length starts as its array's capacity, or 0 when the client passes no array.
HRESULT CKV520::GenerateRsaKey(LONG dwBits, LONG dwExp, BSTR bstrPubKeyFileID, BSTR bstrPriKeyFileID,
                               VARIANT* PubKeyData, VARIANT* PriKeyData) {
  ClientByteBuffer publicKey, privateKey;
  if (!publicKey.Attach(PubKeyData) || !privateKey.Attach(PriKeyData)) return kInvalidParameter;
  AnsiArgument publicId(bstrPubKeyFileID), privateId(bstrPriKeyFileID);
  // The library reports the exact key-file lengths here; the client knows them from the
  // key size, so they are not passed back.
  std::uint32_t publicLength = publicKey.Count();
  std::uint32_t privateLength = privateKey.Count();
  return ResultFromLibraryCode(KVGenRsaKey(&context_, static_cast<std::uint32_t>(dwBits),
                                           static_cast<std::uint32_t>(dwExp), publicId.Get(), privateId.Get(),
                                           publicKey.Data(), &publicLength, privateKey.Data(), &privateLength));
}

// The library writes into a 128-byte buffer. On a library failure `*pErrorMsg` is left untouched.
HRESULT CKV520::FormatErrorMessage(LONG dwErrorCode, BSTR* pErrorMsg) {
  if (pErrorMsg == nullptr) return E_POINTER;
  char text[128];
  const std::uint32_t code = KVFormatErrorMessage(static_cast<std::uint32_t>(dwErrorCode), text, sizeof text);
  if (code != KV_S_SUCCESS) return ResultFromLibraryCode(code);
  BSTR converted = AnsiToOle(text);
  // A null result from AnsiToOle is taken as an allocation failure.
  if (converted == nullptr) return E_OUTOFMEMORY;
  *pErrorMsg = converted;
  return S_OK;
}

// The properties read the cached context without calling the device. They show the values from the
// last Open, and zero before any Open because the context starts zeroed.
HRESULT CKV520::get_Version(ULONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = context_.dwVersion;
  return S_OK;
}

HRESULT CKV520::get_Customer(ULONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = context_.dwCustomer;
  return S_OK;
}

HRESULT CKV520::get_AtrLen(ULONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = context_.dwAtrLen;
  return S_OK;
}

// For example, if dwAtrLen were larger than bAtr, only sizeof bAtr bytes would be copied.
HRESULT CKV520::get_Atr(VARIANT* pVal) {
  // dwAtrLen is 16 after an open; never hand out more than the context holds.
  const auto count = std::min<std::uint32_t>(context_.dwAtrLen, sizeof context_.bAtr);
  return ByteArrayProperty(context_.bAtr, count, pVal);
}

// Always the full size of bID, whatever was opened.
HRESULT CKV520::get_ID(VARIANT* pVal) { return ByteArrayProperty(context_.bID, sizeof context_.bID, pVal); }

// The caller's VARIANT is cleared first, releasing what it held; if that fails, nothing else
// changes. If the array cannot be created, `pVal` is left VT_EMPTY. Bytes are copied straight into
// the new vector, whose lower bound is 0.
HRESULT CKV520::ByteArrayProperty(const std::uint8_t* bytes, std::uint32_t count, VARIANT* pVal) {
  if (pVal == nullptr) return E_POINTER;
  HRESULT hr = VariantClear(pVal);
  if (Failed(hr)) return hr;
  SAFEARRAY* array = SafeArrayCreateVector(VT_I1, 0, count);
  if (array == nullptr) return E_OUTOFMEMORY;
  if (count != 0) std::memcpy(array->pvData, bytes, count);
  // VT_I1 is one of the byte types ClientByteBuffer accepts, so the same array can be passed back
  // as an input buffer.
  pVal->vt = VT_ARRAY | VT_I1;
  pVal->parray = array;
  return S_OK;
}

}  // namespace kv::com
