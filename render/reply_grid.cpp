/*
 * Writes blank background replies into the task's reply grid, clears the edge and Tissot overlay
 * values over the current tile, and reads whether the global settings ask for transparent gaps.
 */
#include "render/reply_grid.h"

#include "records/parameters.h"
#include "records/plugin_globals.h"

void Float_Pixels_to_Blank_Reply(const vort* context, TransformationReply* reply) {
    StartTheTransformationReply(reply, context->replyTemplate);
    // Set after the template copy, so the blank reply has no direction whatever the template
    // holds.
    reply->place = kPlaceNoDirection;
    FinishTheTransformationReply(reply);
}

void fillSquareWithBackgroundReplies(VRect rect, const vort* context) {
    for (int64_t y = rect.top; y < rect.bottom; ++y)
        for (int64_t x = rect.left; x < rect.right; ++x)
            if (MirelYummy* cell = GetYummyReplyPointer(x, y, context))
                Float_Pixels_to_Blank_Reply(context, &cell->reply);
}

void ClearEdgesGraticuleTissot_tile(const vort* context) {
    // Without a task there is no tile rectangle to walk.
    if (!context || !context->task) return;
    const VRect& t = context->task->tracker.current_tile_rect;
    for (int64_t y = t.top; y < t.bottom; ++y)
        for (int64_t x = t.left; x < t.right; ++x) ClearEdgesGraticuleTissot(x, y, context);
}

// False when no global settings exist.
bool BackdropShouldBeTransparent() { return gParams && gParams->transparent_gaps != 0; }
