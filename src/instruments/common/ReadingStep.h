#pragma once

// Whether a reading a driver handed out is the instrument's own answer to its question.
enum class ReadingStep { Pending, Confirmed, Refuted };
