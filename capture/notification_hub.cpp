#include "capture/notification_hub.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <new>
#include <thread>
#include <unordered_map>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A subscription (sink set) or removal (node set) request; the hub thread frees it.
struct HubRequest {
    CNotificationSourceBase* source;
    uint64_t sourceSerial;
    CNotificationSinkBase* sink;
    SubscriptionNode* node;
    std::thread::id requester;  // recognises a requester that holds the hub lock
    uint64_t sequence;          // pairs a removal with its reply
    bool cancelled = false;     // a subscription the sink left before it was made (HubState::mutex)
};

// Process-wide bookkeeping behind the hub. Never destroyed, so threads left
// running at exit can still reach it. Its mutex is a leaf: nothing else is
// locked while it is held.
struct HubState {
    std::mutex mutex;
    size_t sourceCount = 0;
    uint64_t nextSerial = 1;
    std::unordered_map<const CNotificationSourceBase*, uint64_t> liveSources;
    // Nodes unlinked on behalf of a thread that holds the hub lock: that thread
    // may be walking the list and hold one of them, so they are freed only when
    // the hub thread next holds the lock itself.
    std::vector<SubscriptionNode*> retiredNodes;
    // Subscription requests posted and not yet handled. A sink that leaves its
    // source cancels those of its own, so that a request still queued cannot add
    // the sink after its owner has detached and destroyed it.
    std::vector<HubRequest*> pendingSubscriptions;
    // The source whose list the hub thread is changing; a source that goes away
    // waits until that change is over.
    const CNotificationSourceBase* changing = nullptr;
    std::condition_variable changeDone;
    std::atomic<CNotificationHub*> hub{nullptr};
    std::atomic<uint64_t> nextSequence{1};
};

thread_local bool onHubThread = false;

HubState& State() {
    static auto* state = new HubState;
    return *state;
}

bool IsHubRequest(uint32_t message) {
    return message == kHubMsgSubscribe || message == kHubMsgRemove;
}

HubRequest* RequestOf(const platform::ThreadMessage& message) {
    return reinterpret_cast<HubRequest*>(message.lParam);
}

// Marks the request's source as being changed; false when it no longer exists.
bool BeginChange(const HubRequest& request) {
    HubState& state = State();
    std::lock_guard guard(state.mutex);
    auto it = state.liveSources.find(request.source);
    if (it == state.liveSources.end() || it->second != request.sourceSerial) return false;
    state.changing = request.source;
    return true;
}

void EndChange() {
    HubState& state = State();
    {
        std::lock_guard guard(state.mutex);
        state.changing = nullptr;
    }
    state.changeDone.notify_all();
}

void AddPending(HubRequest* request) {
    HubState& state = State();
    std::lock_guard guard(state.mutex);
    state.pendingSubscriptions.push_back(request);
}

// Takes the request out of the pending ones (state.mutex held); true when it
// was cancelled meanwhile.
bool TakePendingLocked(HubRequest* request) {
    auto& pending = State().pendingSubscriptions;
    if (auto it = std::find(pending.begin(), pending.end(), request); it != pending.end()) {
        pending.erase(it);
    }
    return request->cancelled;
}

void TakePending(HubRequest* request) {
    std::lock_guard guard(State().mutex);
    TakePendingLocked(request);
}

void RetireNode(SubscriptionNode* node) {
    HubState& state = State();
    std::lock_guard guard(state.mutex);
    state.retiredNodes.push_back(node);
}

void FreeRetiredNodes() {
    std::vector<SubscriptionNode*> nodes;
    {
        HubState& state = State();
        std::lock_guard guard(state.mutex);
        nodes.swap(state.retiredNodes);
    }
    for (SubscriptionNode* node : nodes) delete node;
}

// Requests still queued when the hub thread ends: removals are answered with 0
// so that no requester waits forever.
void DropPendingRequests() {
    platform::ThreadMessage message;
    while (platform::PeekThreadMessage(message)) {
        if (!IsHubRequest(message.message)) continue;
        std::unique_ptr<HubRequest> request(RequestOf(message));
        if (message.message == kHubMsgSubscribe) TakePending(request.get());
        if (message.message == kHubMsgRemove) {
            platform::PostThreadMessage(static_cast<platform::ThreadId>(message.wParam),
                                        kHubMsgRemoveReply, 0,
                                        static_cast<intptr_t>(request->sequence));
        }
    }
}

// Removal waits open on this thread (nested waits happen when a dispatched
// message unsubscribes again) and replies that arrived for an outer wait.
thread_local std::vector<uint64_t> openWaits;
thread_local std::unordered_map<uint64_t, bool> earlyReplies;

bool WaitForRemoval(uint64_t sequence) {
    openWaits.push_back(sequence);
    bool result = false;
    for (;;) {
        if (auto it = earlyReplies.find(sequence); it != earlyReplies.end()) {
            result = it->second;
            earlyReplies.erase(it);
            break;
        }
        platform::ThreadMessage message;
        if (!platform::GetThreadMessage(message)) {
            // The thread's own message loop must still see the quit.
            platform::PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (message.message == kHubMsgRemoveReply) {
            const auto replyTo = static_cast<uint64_t>(message.lParam);
            if (replyTo == sequence) {
                result = message.wParam != 0;
                break;
            }
            if (std::find(openWaits.begin(), openWaits.end(), replyTo) != openWaits.end()) {
                earlyReplies[replyTo] = message.wParam != 0;
            }
            continue;
        }
        platform::DispatchThreadMessage(message);
    }
    openWaits.pop_back();
    return result;
}

}  // namespace

platform::RecursiveLock& CNotificationHub::Lock() {
    // Lives for the whole process: threads left running at exit may still wait for it.
    static auto* lock = new platform::RecursiveLock;
    return *lock;
}

bool CNotificationHub::OnHubThread() { return onHubThread; }

CNotificationHub* CNotificationHub::Instance() {
    return State().hub.load(std::memory_order_acquire);
}

CNotificationHub::~CNotificationHub() {
    Shutdown();
    // No source is left, so no walk can hold a retired node.
    FreeRetiredNodes();
}

uint64_t CNotificationHub::AttachSource(const CNotificationSourceBase* source) {
    HubState& state = State();
    std::lock_guard guard(state.mutex);
    if (state.sourceCount++ == 0) state.hub.store(new CNotificationHub, std::memory_order_release);
    const uint64_t serial = state.nextSerial++;
    state.liveSources[source] = serial;
    return serial;
}

void CNotificationHub::ForgetSource(const CNotificationSourceBase* source) {
    HubState& state = State();
    std::unique_lock lock(state.mutex);
    state.liveSources.erase(source);
    // On the hub thread the change under way is this thread's own caller.
    if (!onHubThread) state.changeDone.wait(lock, [&] { return state.changing != source; });
}

void CNotificationHub::DetachSource() {
    CNotificationHub* last = nullptr;
    {
        HubState& state = State();
        std::lock_guard guard(state.mutex);
        if (--state.sourceCount == 0) last = state.hub.exchange(nullptr, std::memory_order_acq_rel);
    }
    delete last;
}

bool CNotificationHub::StartThread() {
    std::lock_guard guard(startMutex_);
    if (thread_.Running()) return true;
    auto ready = std::make_shared<platform::Event>(true);
    // The queue exists before the thread runs, so requests can be posted at once.
    if (!thread_.Start([ready] { ThreadMain(*ready); }, true)) return false;
    threadId_.store(thread_.Id(), std::memory_order_release);
    ready->WaitFor(500ms);
    platform::YieldThread();
    return true;
}

bool CNotificationHub::PostSubscribe(CNotificationSourceBase* source, CNotificationSinkBase* sink) {
    if (ThreadId() == 0 && !StartThread()) return false;
    auto* request =
        new HubRequest{source, source->serial_, sink, nullptr, std::this_thread::get_id(), 0};
    AddPending(request);  // before the post: the hub thread may take it at once
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt > 0) platform::SleepFor(50ms);
        if (platform::PostThreadMessage(ThreadId(), kHubMsgSubscribe, platform::CurrentThreadId(),
                                        reinterpret_cast<intptr_t>(request))) {
            return true;
        }
    }
    TakePending(request);
    delete request;
    return false;
}

bool CNotificationHub::UnsubscribeAndWait(CNotificationSourceBase* source, SubscriptionNode* node) {
    if (ThreadId() == 0 && !StartThread()) return false;
    platform::EnsureThreadMessageQueue();  // the reply needs somewhere to go
    const uint64_t sequence = State().nextSequence.fetch_add(1, std::memory_order_relaxed);
    auto* request = new HubRequest{
        source, source->serial_, nullptr, node, std::this_thread::get_id(), sequence};
    if (!platform::PostThreadMessage(ThreadId(), kHubMsgRemove, platform::CurrentThreadId(),
                                     reinterpret_cast<intptr_t>(request))) {
        delete request;
        return false;
    }
    return WaitForRemoval(sequence);
}

SubscriptionNode* CNotificationHub::FindSubscription(CNotificationSourceBase* source,
                                                     const CNotificationSinkBase* sink, bool leave,
                                                     bool* queued) {
    HubState& state = State();
    // One step against AddSink, which takes the request out of the pending ones
    // and links its node under the same mutex: the sink is either queued (and
    // cancelled here) or already in the list.
    std::lock_guard guard(state.mutex);
    bool found = false;
    for (HubRequest* request : state.pendingSubscriptions) {
        if (request->cancelled || request->sink != sink || request->source != source ||
            request->sourceSerial != source->serial_) {
            continue;
        }
        found = true;
        if (leave) request->cancelled = true;
    }
    if (queued) *queued = found;
    SubscriptionNode* node = source->FindNode(sink);
    if (node && leave) node->active.store(0, std::memory_order_release);
    return node;
}

bool CNotificationHub::Shutdown() {
    platform::ThreadId id = 0;
    {
        std::lock_guard guard(startMutex_);
        if (!thread_.Running() || stopping_) return true;
        stopping_ = true;
        id = thread_.Id();
    }
    // A failed post means the thread has already ended its loop; it is joined all the same.
    platform::PostThreadMessage(id, kHubMsgQuit, platform::CurrentThreadId(), 0);
    platform::Thread thread;
    {
        std::lock_guard guard(startMutex_);
        thread = std::move(thread_);
        threadId_.store(0, std::memory_order_release);
    }
    if (Lock().HeldByCurrentThread() || OnHubThread()) {
        // The hub thread may need the lock to finish its current request (or this
        // is the hub thread itself); it ends by itself once it gets the quit.
        thread.Release();
    } else {
        thread.JoinFor(2000ms);
    }
    std::lock_guard guard(startMutex_);
    stopping_ = false;
    return true;
}

void CNotificationHub::ThreadMain(platform::Event& ready) {
    onHubThread = true;
    ready.Set();
    platform::ThreadMessage message;
    while (platform::GetThreadMessage(message)) {
        if (message.message == kHubMsgQuit) break;
        if (IsHubRequest(message.message)) HandleRequest(message);
    }
    DropPendingRequests();
}

namespace {

// Takes the hub lock for a change that `requester` asked for. False when the
// requester holds it: the change is then made on its behalf without the lock
// (the requester waits for it, or at least keeps every other walker out). While
// another thread holds the lock, that thread's own requests are served first,
// because it may be waiting for one of them with the lock held.
bool AcquireFor(std::thread::id requester, void (*handle)(const platform::ThreadMessage& message)) {
    platform::RecursiveLock& lock = CNotificationHub::Lock();
    for (int attempt = 0;; ++attempt) {
        if (lock.Owner() == requester) return false;
        if (lock.try_lock()) return true;
        const std::thread::id owner = lock.Owner();
        platform::ThreadMessage waiting;
        const auto fromOwner = [owner](const platform::ThreadMessage& m) {
            return IsHubRequest(m.message) && RequestOf(m)->requester == owner;
        };
        if (owner != std::thread::id() && platform::TakeThreadMessageIf(fromOwner, waiting)) {
            handle(waiting);
        } else if (attempt < 64) {
            platform::YieldThread();  // walks hold the lock only briefly
        } else {
            std::this_thread::sleep_for(200us);
        }
    }
}

}  // namespace

void CNotificationHub::HandleRequest(const platform::ThreadMessage& message) {
    std::unique_ptr<HubRequest> request(RequestOf(message));
    const bool lockTaken = AcquireFor(request->requester, &HandleRequest);
    bool removed = false;
    const bool subscribe = message.message == kHubMsgSubscribe;
    if (BeginChange(*request)) {
        if (subscribe) {
            AddSink(request->source, request.get());
        } else {
            removed = RemoveSink(request->source, request->node, lockTaken);
        }
        EndChange();
    } else if (subscribe) {
        TakePending(request.get());
    }
    if (lockTaken) {
        FreeRetiredNodes();
        Lock().unlock();
    }
    if (message.message == kHubMsgRemove) {
        platform::PostThreadMessage(static_cast<platform::ThreadId>(message.wParam),
                                    kHubMsgRemoveReply, removed ? 1 : 0,
                                    static_cast<intptr_t>(request->sequence));
    }
}

void CNotificationHub::AddSink(CNotificationSourceBase* source, void* subscription) {
    auto* request = static_cast<HubRequest*>(subscription);
    SubscriptionNode* head;
    {
        // The node is linked in the same step that takes the request out of the
        // pending ones (see FindSubscription).
        std::lock_guard guard(State().mutex);
        if (TakePendingLocked(request)) return;  // the sink left before it joined
        head = source->head_.load(std::memory_order_acquire);
        for (SubscriptionNode* n = head; n; n = n->next.load(std::memory_order_acquire)) {
            if (n->sink == request->sink && n->active.load(std::memory_order_acquire)) return;
        }
        auto* node = new (std::nothrow) SubscriptionNode;
        if (!node) return;
        node->sink = request->sink;
        node->next.store(head, std::memory_order_relaxed);
        source->head_.store(node, std::memory_order_release);
    }
    if (!head) source->OnFirstSink();
}

bool CNotificationHub::RemoveSink(CNotificationSourceBase* source, SubscriptionNode* node,
                                  bool lockTaken) {
    std::atomic<SubscriptionNode*>* link = &source->head_;
    for (SubscriptionNode* n = link->load(std::memory_order_acquire); n;
         n = link->load(std::memory_order_acquire)) {
        if (n != node) {
            link = &n->next;
            continue;
        }
        link->store(n->next.load(std::memory_order_acquire), std::memory_order_release);
        if (lockTaken) {
            delete n;
        } else {
            RetireNode(n);
        }
        // Only the removal that empties the list stops the source, so a second
        // request for a node already gone cannot stop it twice.
        if (!source->head_.load(std::memory_order_acquire)) source->OnLastSink();
        return true;
    }
    return false;
}
