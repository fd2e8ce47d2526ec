// A short script that uses the natives above.
globals
    constant integer MAX_ROUNDS = 10
    integer array scores
    timer roundTimer = null
    integer currentRound = 0
endglobals

function ScoreOf takes player p returns integer
    return scores[GetPlayerId(p)]
endfunction

function OnRoundEnd takes nothing returns nothing
    local unit u = GetTriggerUnit()
    local player owner = GetOwningPlayer(u)
    local integer i = 0
    set currentRound = currentRound + 1
    loop
        exitwhen i >= MAX_ROUNDS
        if ScoreOf(owner) > i then
            set scores[GetPlayerId(owner)] = scores[GetPlayerId(owner)] + 1
        elseif i == 0 then
            call DisplayText(owner, "first round")
        else
            debug call DisplayText(owner, "round " + I2S(i))
        endif
        set i = i + 1
    endloop
endfunction

function StartRounds takes nothing returns nothing
    set roundTimer = CreateTimer()
    call TimerStart(roundTimer, 30.0, true, function OnRoundEnd)
endfunction
