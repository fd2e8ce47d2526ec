globals
    constant integer MAX_WAVES = 12
    constant real STEP = .25
    constant string TAG = "wave\t"
    integer array scores
    actor boss = null
    clock waveClock = CreateClock()
    integer mask = $FF + 0x1F - 017
    integer kind = 'A00B'
    boolean active = true and not false
    code onTick = null
endglobals
