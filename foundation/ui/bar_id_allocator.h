#pragma once

// Docking bars asked for with the shared first id get running ids (the first
// id, then one more for each further bar); any other id is kept as asked.
class omBarIdAllocator {
  public:
    static constexpr int kFirstBarId = 59440;

    int Assign(int requested) { return requested == kFirstBarId ? next_++ : requested; }

  private:
    int next_ = kFirstBarId;
};
