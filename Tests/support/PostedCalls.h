#pragma once

/** Runs, on the message thread, every call that was posted to it before this call; false after 5 s. */
bool deliverPostedCalls();
