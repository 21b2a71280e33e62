#pragma once

// The setter of an observable property: stores the value and emits the
// property's change signal, or does nothing when the value is the same.
//
//     void Foo::setTitle(const QString &v) { updateProperty(this, m_title, v, &Foo::titleChanged); }

namespace yj {

template <typename Object, typename T, typename V>
void updateProperty(Object *object, T &member, const V &value, void (Object::*changed)())
{
    if (member == value)
        return;
    member = value;
    emit(object->*changed)();
}

} // namespace yj
