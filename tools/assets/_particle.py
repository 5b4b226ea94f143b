"""Particle property lists in the form engine/nodes/particle_system reads them.

burst() is a short one-shot burst, flow() an endless stream; both take the texture as a
file name beside the list. Durations are real (seconds; -1 for endless), so scenes that
wait for a burst to end see it end.
"""


def _colour(prefix, rgba):
    keys = {}
    for name, value in zip(("Red", "Green", "Blue", "Alpha"), rgba):
        keys[prefix + name] = float(value)
    return keys


def system(texture, duration, rate, life, speed, size, start=(1, 1, 1, 1), finish=(1, 1, 1, 0),
           angle=90.0, spread=180.0, gravity=(0.0, 0.0), count=None, additive=False):
    value = {
        "maxParticles": count or max(1, int(rate * life) + 1),
        "duration": float(duration),
        "emissionRate": float(rate),
        "particleLifespan": float(life),
        "particleLifespanVariance": float(life) / 4,
        "emitterType": 0,
        "angle": float(angle),
        "angleVariance": float(spread),
        "speed": float(speed),
        "speedVariance": float(speed) / 4,
        "gravityx": float(gravity[0]),
        "gravityy": float(gravity[1]),
        "startParticleSize": float(size),
        "startParticleSizeVariance": float(size) / 4,
        "finishParticleSize": float(size) / 2,
        "sourcePositionx": 0.0,
        "sourcePositiony": 0.0,
        "sourcePositionVariancex": 4.0,
        "sourcePositionVariancey": 4.0,
        "blendFuncSource": 770,
        "blendFuncDestination": 1 if additive else 771,
        "textureFileName": texture,
    }
    value.update(_colour("startColor", start))
    value.update(_colour("finishColor", finish))
    return value


def burst(texture, colour, duration=0.3, count=30, speed=220.0, size=24.0):
    """All at once, then gone after duration plus the particles' life."""
    return system(texture, duration, count / duration, 0.6, speed, size, start=colour,
                  finish=tuple(colour[:3]) + (0,), count=count)


def flow(texture, colour, rate=20.0, speed=60.0, size=16.0):
    """Endless (duration -1) until the scene stops it."""
    return system(texture, -1, rate, 1.2, speed, size, start=colour, finish=tuple(colour[:3]) + (0,))
