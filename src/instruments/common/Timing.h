#pragma once

// Poll counts and intervals of the instrument drivers. They are what the
// instruments are known to tolerate; tests pin them (tst_Timing) and run
// everything else on a fast clock.
namespace Timing {
constexpr int OpenPolls = 40;        // open and close waits: 40 x 100 ms
constexpr int OpenPollMs = 100;
constexpr int LinePolls = 500;       // text replies: 500 x 10 ms
constexpr int LinePollMs = 10;
constexpr int AnswerQuietPolls = 10; // nothing after a text answer: 10 x 10 ms (no driver waits so any more)
// A text link is shown in step by a command that finds nothing waiting once
// every answer owed for the commands before it has begun: written this long
// after the last command, 3/2 of the latest answer start the link has shown
// plus two polls, never less than the floor (serial instruments start
// answering 100-450 ms after a question) nor more than a reply's whole wait.
constexpr int StepProofFloorMs = 500;
constexpr int StepProofCapMs = LinePolls * LinePollMs;
constexpr int FramePolls = 300;      // hex frames: 300 x 10 ms
constexpr int FramePollMs = 10;
constexpr int TcpConnectMs = 3000;   // one TCP connection attempt
constexpr int SerialDrainMs = 1000;  // a serial port's unsent bytes before it closes

constexpr int ScpiGainToOffsetMs = 500;   // 7731B-VS between gain and offset commands
constexpr int ScpiAfterEnableMs = 1500;   // 7731B-VS/-HT after enabling the channels
constexpr int ScpiFetchReads = 3;         // 7731B-VS FetchData reads

constexpr int Hm7732StopSettleMs = 300;   // 7732B after stopping acquisition
constexpr int Hm7732SetScanRetryMs = 300; // 7732B pause after a failed SetScan send
constexpr int Hm7732ScanReads = 60;       // 7732B ReadScan reads per send
constexpr int Hm7732ScanSends = 2;
constexpr int Hm7732FetchReads = 30;
} // namespace Timing
