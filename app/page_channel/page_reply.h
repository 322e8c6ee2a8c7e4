#pragma once

#include <string>

#include "app/page_channel/held_answers.h"

namespace tessel {

// The reply to one message of the page, answered once. The piece answers
// come from PieceRequest: a {"next"} request is held as one. Destroyed
// unanswered, the page gets undefined. Main thread only, also its end.
class PageReply : public PieceRequest {
  public:
    // The whole answer, as one string.
    virtual void answerText(const TextSlice& text) = 0;
    virtual void answerNull() = 0;
};

}  // namespace tessel
