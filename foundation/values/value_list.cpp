#include "foundation/values/value_list.h"

#include <new>

omValBaseList::~omValBaseList() { RemoveAll(); }

omValBaseContainerIterator* omValBaseList::NewIterator() const {
    return new (std::nothrow) omValBaseListIterator(*this);
}

bool omValBaseList::Append(omValBaseData* value) {
    if (!value) return false;
    auto* node = new Node;
    if (!node) {
        value->Release();
        return false;
    }
    node->value = value;
    node->next = nullptr;
    if (tail_) {
        tail_->next = node;
    } else {
        head_ = node;
    }
    tail_ = node;
    ++count_;
    return true;
}

bool omValBaseList::EqualElements(const omValBaseList& other) const {
    if (count_ != other.count_) return false;
    for (Node *a = head_, *b = other.head_; a && b; a = a->next, b = b->next) {
        if (a->value != b->value && !a->value->Equals(*b->value)) return false;
    }
    return true;
}

void omValBaseList::RemoveAll() {
    Node* node = head_;
    head_ = tail_ = nullptr;
    count_ = 0;
    while (node) {
        Node* next = node->next;
        node->value->Release();
        delete node;
        node = next;
    }
}

omValBaseData* omValBaseList::ElementAt(int32_t index) const {
    if (index < 0 || index >= count_) return nullptr;
    Node* node = head_;
    while (index-- > 0) node = node->next;
    return node->value;
}

omValBaseData* omValBaseListIterator::NextValue() {
    if (!node_) return nullptr;
    omValBaseData* value = node_->value;
    node_ = node_->next;
    return value;
}

bool omValSequenceOfBase::CopyElements(const omValBaseList& other) {
    omValBaseListIterator it(other);
    while (omValBaseData* element = it.NextValue()) {
        omValBaseData* copy = element->Clone();
        if (!copy || !Append(copy)) return false;
    }
    return true;
}
