/*
 * Presents length_ bytes of another stream, from first_ on, as a complete read-only stream that
 * starts at 0. Read moves the underlying stream to the matching place before it reads, Seek
 * changes only position_, and CopyTo goes through Read, so the three share one position. Writing
 * and resizing are refused.
 */
#include "contentserver/file_part_stream.h"

#include <utility>

#include "webview/com_unknown_base.h"

namespace {

class FilePartStream final : public ComUnknownBase<IStream, &IID_IStream> {
public:
    FilePartStream(ComPtr<IStream> whole, uint64_t first, uint64_t length)
        : whole_(std::move(whole)), first_(first), length_(length) {}

    // The base class is given only IID_IStream, so the parent interface ISequentialStream is
    // answered here. The AddRef gives the caller a reference of its own.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object != nullptr && IsEqualIID(riid, IID_ISequentialStream)) {
            *object = static_cast<ISequentialStream*>(this);
            AddRef();
            return S_OK;
        }
        return ComUnknownBase::QueryInterface(riid, object);
    }

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG wanted, ULONG* read) override {
        ULONG got = 0;
        // Seek may leave position_ beyond the end; the test keeps the subtraction from wrapping
        // and makes such a read return nothing.
        const uint64_t left = position_ < length_ ? length_ - position_ : 0;
        // The cast loses nothing, since left is below a ULONG value there. With length_ 100,
        // position_ 90 and wanted 64, asked is 10.
        const ULONG asked = left < wanted ? static_cast<ULONG>(left) : wanted;
        if (asked > 0) {
            LARGE_INTEGER at;
            at.QuadPart = static_cast<LONGLONG>(first_ + position_);
            // The underlying stream keeps a position of its own, so it is set anew for each read:
            // first_ 1000 and position_ 90 make 1090.
            HRESULT hr = whole_->Seek(at, STREAM_SEEK_SET, nullptr);
            // One call may return fewer bytes than requested, so this repeats until asked is met,
            // the source ends or a read fails.
            while (SUCCEEDED(hr) && got < asked) {
                ULONG now = 0;
                hr = whole_->Read(static_cast<char*>(buffer) + got, asked - got, &now);
                if (FAILED(hr) || now == 0) {
                    break;
                }
                got += now;
            }
            // A failure is passed on only when no byte was read. Otherwise the bytes already in
            // the buffer count as a short read and position_ moves past them.
            if (FAILED(hr) && got == 0) {
                if (read != nullptr) {
                    *read = 0;
                }
                return hr;
            }
        }
        position_ += got;
        if (read != nullptr) {
            *read = got;
        }
        // S_FALSE is a success code that marks a short read, as at the end of the part.
        return got < wanted ? S_FALSE : S_OK;
    }

    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
        if (written != nullptr) {
            *written = 0;
        }
        return STG_E_ACCESSDENIED;
    }

    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                   ULARGE_INTEGER* newPosition) override {
        int64_t base = 0;
        if (origin == STREAM_SEEK_CUR) {
            base = static_cast<int64_t>(position_);
        } else if (origin == STREAM_SEEK_END) {
            // The end is the part's, not the file's: a move of -10 with length_ 100 gives 90.
            base = static_cast<int64_t>(length_);
        } else if (origin != STREAM_SEEK_SET) {
            return STG_E_INVALIDFUNCTION;
        }
        const int64_t target = base + move.QuadPart;
        if (target < 0) {
            return STG_E_INVALIDFUNCTION;
        }
        position_ = static_cast<uint64_t>(target);
        if (newPosition != nullptr) {
            newPosition->QuadPart = position_;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }

    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override {
        char buffer[65536];
        uint64_t moved = 0;
        uint64_t stored = 0;
        HRESULT hr = S_OK;
        // Copies blocks of up to 64 KiB through Read, so it starts at position_ and moves it. A
        // count larger than what is left stops at the part's end, where Read gives 0 bytes.
        while (moved < count.QuadPart) {
            const uint64_t left = count.QuadPart - moved;
            ULONG got = 0;
            hr =
                Read(buffer, left < sizeof buffer ? static_cast<ULONG>(left) : sizeof buffer, &got);
            if (FAILED(hr) || got == 0) {
                break;
            }
            moved += got;
            ULONG put = 0;
            hr = target->Write(buffer, got, &put);
            stored += put;
            if (FAILED(hr)) {
                break;
            }
        }
        if (read != nullptr) {
            read->QuadPart = moved;
        }
        if (written != nullptr) {
            written->QuadPart = stored;
        }
        // The S_FALSE that Read returns at the end becomes S_OK, so reaching the end is no error.
        return FAILED(hr) ? hr : S_OK;
    }

    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }

    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override {
        const HRESULT hr = whole_->Stat(stat, flags);
        if (SUCCEEDED(hr)) {
            // The other fields still describe the underlying stream; only the size is replaced by
            // the part's length.
            stat->cbSize.QuadPart = length_;
        }
        return hr;
    }

    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override {
        if (copy != nullptr) {
            *copy = nullptr;
        }
        return E_NOTIMPL;
    }

private:
    // Keeps the source alive for as long as the part is in use.
    ComPtr<IStream> whole_;
    uint64_t first_;
    uint64_t length_;
    // Counted within the part: 0 stands for byte first_ of whole_.
    uint64_t position_ = 0;
};

} // namespace

ComPtr<IStream> file_part_stream(ComPtr<IStream> whole, uint64_t first, uint64_t length) {
    // A null source gives a null result the caller can test, instead of an object whose first Read
    // would use a null pointer.
    if (!whole) {
        return ComPtr<IStream>();
    }
    return ComPtr<IStream>::attach(new FilePartStream(std::move(whole), first, length));
}
