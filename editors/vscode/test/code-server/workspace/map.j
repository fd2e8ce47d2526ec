// A map script with one fault.
function ScoreOf takes player p returns integer
    return GetPlayerId(p)
endfunction

function Main takes nothing returns nothing
    local integer total = ScoreOf(null) + 'hfoo' + $FF
    set total = total + undeclaredThing
    call DisplayText(null, "total: " + I2S(total))
endfunction
