#pragma once
// An argument-less callback without result: empty, or one object and one member function of
// its class. The message box's buttons hold them. A functor keeps its target inside itself (no
// allocation) and is copied as its bytes: the callable that lives in its store holds only an
// object pointer and a pointer to member, neither of which needs releasing, and its dispatch
// pointer is the same in every copy.
#include <cstddef>
#include <new>
#include <type_traits>

namespace ZEL {

namespace FunctorDetails {

// The callable behind a functor, for a call signature (the installer uses void()).
template <typename Signature>
class Callable;

template <>
class Callable<void()> {
public:
    // Forgets the target.
    virtual void Clear() = 0;
    // Whether Invoke would call something.
    virtual bool IsSet() const = 0;
    virtual void Invoke() = 0;

protected:
    // Never destroyed through the base: the store is dropped as bytes.
    ~Callable() = default;
};

class NullCallable final : public Callable<void()> {
public:
    void Clear() override {}
    bool IsSet() const override { return false; }
    void Invoke() override {}
};

// One object of class T and one member function of T. The pointer to member carries the
// adjustment that reaches a base class at a non-zero offset, so the call gets the right address.
template <typename Base, typename T, typename Member>
class MemberCallable final : public Base {
public:
    MemberCallable(T* object, Member member) : m_object(object), m_member(member) {}

    void Clear() override
    {
        m_object = nullptr;
        m_member = nullptr;
    }
    bool IsSet() const override { return m_object != nullptr && m_member != nullptr; }
    // GCC's dynamic-type check of a call through a pointer to member tests the adjusted address
    // (the base's part) as if it were the whole object and reports a valid call through a base
    // at an offset: the check is left out here.
    __attribute__((no_sanitize("vptr"))) void Invoke() override
    {
        if (IsSet()) {
            (m_object->*m_member)();
        }
    }

private:
    T* m_object;
    Member m_member;
};

// A dispatch pointer, an object pointer and a pointer to member (two words on x86-64 and on
// ARM64: the code address and the object adjustment).
struct LargestCallable {
    void* dispatch;
    void* object;
    void (LargestCallable::*member)();
};

}  // namespace FunctorDetails

class Functor {
public:
    static constexpr size_t kStorageSize = sizeof(FunctorDetails::LargestCallable);

    Functor() { new (m_storage) FunctorDetails::NullCallable(); }

    template <typename T>
    Functor(T* object, void (T::*member)())
    {
        using Callable = FunctorDetails::MemberCallable<FunctorDetails::Callable<void()>, T, void (T::*)()>;
        static_assert(sizeof(Callable) <= kStorageSize && alignof(Callable) <= alignof(void*));
        new (m_storage) Callable(object, member);
    }

    // Copied and assigned as the bytes of the store (the defaults do exactly that).

    bool IsSet() const { return Get()->IsSet(); }
    void Invoke() { Get()->Invoke(); }
    // Forgets the target: IsSet is false afterwards.
    void Clear() { Get()->Clear(); }

private:
    FunctorDetails::Callable<void()>* Get()
    {
        return std::launder(reinterpret_cast<FunctorDetails::Callable<void()>*>(m_storage));
    }
    const FunctorDetails::Callable<void()>* Get() const
    {
        return std::launder(reinterpret_cast<const FunctorDetails::Callable<void()>*>(m_storage));
    }

    alignas(void*) unsigned char m_storage[kStorageSize] = {};
};

static_assert(std::is_trivially_copyable_v<Functor>);
static_assert(std::is_trivially_destructible_v<Functor>);

}  // namespace ZEL
