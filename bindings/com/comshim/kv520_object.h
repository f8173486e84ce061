// CKV520: the creatable class KV520. Each object owns one device context and forwards
// every IKV520 member to the device library, through the vtable or through Invoke.
#pragma once

#include "automation/invoke_arguments.h"
#include "automation/module_lock.h"
#include "comshim/ikv520.h"

namespace kv::com {

class CKV520 final : public IKV520 {
 public:
  // Creates an object and hands out `riid`. With an `outer` unknown the object is
  // aggregated: it delegates IUnknown to `outer` and `riid` must be IID_IUnknown.
  static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv);

  explicit CKV520(IUnknown* outer);  // use Create
  CKV520(const CKV520&) = delete;
  CKV520& operator=(const CKV520&) = delete;
  ~CKV520() = default;

  // IUnknown, delegated to the controlling unknown.
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return controlling_->QueryInterface(riid, ppv); }
  ULONG AddRef() override { return controlling_->AddRef(); }
  ULONG Release() override { return controlling_->Release(); }

  // IDispatch
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override;

  // IKV520
  HRESULT Enum(LONG* dwDevCount) override;
  HRESULT Open(LONG dwDevIndex) override;
  HRESULT Close() override;
  HRESULT Control(LONG dwCtrlCode, VARIANT* InBuffer, LONG dwInBufLen, VARIANT* OutBuffer,
                  LONG* pdwBytesReturn) override;
  HRESULT CreateDir(BSTR bstrFileID, LONG dwDirSize, LONG dirCreateType) override;
  HRESULT ChangeDir(BSTR bstrDirPath) override;
  HRESULT EraseDir(BSTR bstrSubDirID) override;
  HRESULT VerifyPin(VARIANT* PinValue, LONG pinType) override;
  HRESULT ChangePin(VARIANT* OldPinValue, VARIANT* NewPinValue, LONG pinType, LONG dwNewTryCount) override;
  HRESULT WriteFile(BSTR bstrFileID, LONG dwOffset, VARIANT* FileData, LONG dwDataLen) override;
  HRESULT Execute(BSTR bstrFileID, VARIANT* InBuffer, LONG dwInBufSize, VARIANT* OutBuffer,
                  LONG* pdwBytesReturn) override;
  HRESULT CreateFile(BSTR bstrFileID, LONG dwFileSize, LONG fileType) override;
  HRESULT GenerateRsaKey(LONG dwBits, LONG dwExp, BSTR bstrPubKeyFileID, BSTR bstrPriKeyFileID, VARIANT* PubKeyData,
                         VARIANT* PriKeyData) override;
  HRESULT FormatErrorMessage(LONG dwErrorCode, BSTR* pErrorMsg) override;
  HRESULT get_Version(ULONG* pVal) override;
  HRESULT get_Customer(ULONG* pVal) override;
  HRESULT get_Atr(VARIANT* pVal) override;
  HRESULT get_ID(VARIANT* pVal) override;
  HRESULT get_AtrLen(ULONG* pVal) override;

 private:
  // The object's own IUnknown: it counts references and hands out interfaces. The
  // controlling unknown is this one, or the aggregator's.
  class OwnUnknown final : public IUnknown {
   public:
    explicit OwnUnknown(CKV520& self) : self_(self) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

   private:
    CKV520& self_;
  };

  HRESULT CallMember(DISPID member, InvokeArguments& args);
  HRESULT ByteArrayProperty(const std::uint8_t* bytes, std::uint32_t count, VARIANT* pVal);

  OwnUnknown own_{*this};
  IUnknown* controlling_;
  ULONG references_ = 0;  // plain: an object is used from its apartment's thread only
  KVContext context_{};
  ModuleLockGuard moduleLock_;
};

}  // namespace kv::com
