#include "foundation/values/value_list.h"

#include <new>
#include <vector>

#include "foundation/values/ber_archive.h"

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

int omValBaseList::DecodeElements(omBerArchive& archive) {
    if (!archive.EnterContents()) return kBerBadLength;
    int rc = kBerOk;
    while (!archive.AtContentsEnd()) {
        omValRef element(NewElement());
        if (!element || element->Decode(archive) != kBerOk) {
            archive.SetError(kBerEntryFailed);
            rc = kBerEntryFailed;
            break;
        }
        if (!Append(element.Detach())) {
            archive.SetError(kBerEntryFailed);
            rc = kBerEntryFailed;
            break;
        }
    }
    archive.LeaveContents();
    return rc;
}

// Back to front, so that the stream holds the elements in list order.
size_t omValSequenceOfBase::Encode(omBerArchive& archive) const {
    std::vector<const omValBaseData*> elements;
    omValBaseListIterator it(*this);
    while (const omValBaseData* element = it.NextValue()) elements.push_back(element);
    size_t size = 0;
    for (auto e = elements.rbegin(); e != elements.rend(); ++e) size += (*e)->Encode(archive);
    size += archive.WriteLength(size);
    return size + archive.WriteTag(kTagSequence);
}

int omValSequenceOfBase::Decode(omBerArchive& archive) {
    uint32_t tag;
    if (!archive.ReadTag(tag)) return kBerUnexpectedTag;
    if (tag != 0x20000010u) {
        archive.SetError(kBerUnexpectedTag);
        return kBerUnexpectedTag;
    }
    if (!archive.ReadLength()) return kBerBadLength;
    if (!archive.EnterNesting()) return kBerBadStructure;
    const int rc = DecodeConstructed(archive);
    archive.LeaveNesting();
    return rc;
}
